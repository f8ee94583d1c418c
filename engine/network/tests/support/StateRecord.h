#pragma once
// A state record with one value of every kind the state packer carries, serialized in one order for both
// directions: the unit tests, the corpus writer and the bit-stream fuzz target share it.
#include "engine/network/StatePacker.h"

#include <string>

namespace networktest
{
struct StateRecord
{
    bool flag = false;
    char letter = 0;
    int16_t small = 0;
    int32_t number = 0;
    float amount = 0;
    Vector3f position{0, 0, 0};
    Quaternionf rotation{0, 0, 0, 0};
    NetworkViewID view;
    std::string name;

    // The values a network view would send.
    static StateRecord Sample()
    {
        StateRecord record;
        record.flag = true;
        record.letter = 'q';
        record.small = -7;
        record.number = 123456;
        record.amount = 2.5f;
        record.position = {1, -2, 3};
        record.rotation = {0, 0, 0.5f, 1};
        record.view = NetworkViewID::Allocated(77);
        record.name = "player";
        return record;
    }

    void Serialize(StatePacker& packer)
    {
        packer.SerializeBool(flag);
        packer.SerializeChar(letter);
        packer.SerializeShort(small);
        packer.SerializeInt(number);
        packer.SerializeFloat(amount);
        packer.SerializeVector3(position);
        packer.SerializeQuaternion(rotation);
        packer.SerializeViewID(view);
        packer.SerializeString(name);
    }

    bool operator==(const StateRecord& o) const
    {
        return flag == o.flag && letter == o.letter && small == o.small && number == o.number && amount == o.amount &&
               position.x == o.position.x && position.y == o.position.y && position.z == o.position.z &&
               rotation.x == o.rotation.x && rotation.y == o.rotation.y && rotation.z == o.rotation.z &&
               rotation.w == o.rotation.w && view == o.view && name == o.name;
    }
};
} // namespace networktest

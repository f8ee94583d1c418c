#pragma once
// A table-driven animation binding for a handful of float-valued engine properties: a module registers
// each property once by name with a getter and a setter; curves bind by the CRC-32 of their attribute
// name and read and write through the registered functions.
//
// IAnimationBinding and the two records below are the animation system's interface as far as this
// binding uses it; they move to the animation module when it exists.
#include <cstdint>
#include <string>

class Object;

// The animation system's binding record (only the members used here).
struct AnimationBindingRecord
{
    uint32_t attribute = 0;
    bool isReferenceCurve = false;
};
// A curve bound to a target.
struct BoundAnimationCurve
{
    int32_t propertyIndex = -1;
    Object* targetObject = nullptr;
};

class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() = default;
    virtual float GetFloat(const BoundAnimationCurve& bound) const = 0;
    virtual void SetFloat(const BoundAnimationCurve& bound, float value) const = 0;
    virtual void SetReference(const BoundAnimationCurve& bound, int32_t instanceID) const = 0;
    virtual int32_t GetReference(const BoundAnimationCurve& bound) const = 0;
    virtual bool ResolveAttribute(const char* attribute, bool isReferenceCurve,
                                  AnimationBindingRecord& binding) const = 0;
    virtual int32_t BindCurve(Object* target, const AnimationBindingRecord& binding,
                              int32_t& boundIndex) const = 0;
    virtual std::string DescribeAttribute(const AnimationBindingRecord& binding) const = 0;
    virtual std::string DescribeBinding(const AnimationBindingRecord& binding) const = 0;
};

class GenericPropertyBinding : public IAnimationBinding
{
public:
    typedef float (*Getter)(Object* target);
    typedef void (*Setter)(Object* target, float value);
    static constexpr uint32_t kMaxProperties = 16;

    // Appends a property; answers false (and registers nothing) once the table is full.
    bool RegisterProperty(const char* name, Getter getter, Setter setter, uint32_t valueKind);
    uint32_t GetPropertyCount() const { return m_Count; }

    float GetFloat(const BoundAnimationCurve& bound) const override;
    void SetFloat(const BoundAnimationCurve& bound, float value) const override;
    void SetReference(const BoundAnimationCurve&, int32_t) const override {}
    int32_t GetReference(const BoundAnimationCurve&) const override { return 0; }
    bool ResolveAttribute(const char* attribute, bool isReferenceCurve,
                          AnimationBindingRecord& binding) const override;
    // -1 when nothing binds, else the property's value kind (the target is not examined).
    int32_t BindCurve(Object* target, const AnimationBindingRecord& binding,
                      int32_t& boundIndex) const override;
    std::string DescribeAttribute(const AnimationBindingRecord&) const override { return std::string(); }
    std::string DescribeBinding(const AnimationBindingRecord&) const override { return std::string(); }

private:
    struct Property
    {
        uint32_t nameHash;
        Getter getter;
        Setter setter;
        uint32_t valueKind;
    };
    Property m_Properties[kMaxProperties] = {};
    uint32_t m_Count = 0;
};

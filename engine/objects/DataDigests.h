#pragma once
// A data set's digest list: the data builder writes "digests" into the Data folder it built, holding each
// file of that folder with its size and CRC-32, and the persistent manager compares a file with it when it
// opens the file. So a damaged file is found even where every value it holds still reads as a valid one
// (a zeroed name, a flipped count).
#include <cstdint>
#include <map>
#include <string>

inline constexpr const char* kDataDigestListName = "digests";

struct DataDigestList
{
    struct Entry
    {
        uint64_t size = 0;
        uint32_t crc = 0;
    };
    // By file name, for the files directly in the Data folder.
    std::map<std::string, Entry> files;
    // Why the list there could not be read; empty when it was read or there is none.
    std::string problem;
};

// Reads FOLDER/digests. A folder without one gives an empty list (data sets made by hand carry none).
DataDigestList ReadDataDigestList(const std::string& folder);

// Writes FOLDER/digests listing every regular file directly in FOLDER but the list itself. Answers what
// failed, or an empty text.
std::string WriteDataDigestList(const std::string& folder);

// Empty when the file at PATH has ENTRY's size and CRC-32; else what differs, or why it cannot be read.
std::string CompareWithDigest(const std::string& path, const DataDigestList::Entry& entry);

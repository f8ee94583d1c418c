#pragma once
// Every transfer kind, for the source files that instantiate transfer functions.
#include "engine/serialize/PPtrRemapper.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TypeTreeWriter.h"

// Instantiates a class's Transfer member template for every kind, in the
// source file that defines it.
#define INSTANTIATE_TEMPLATE_TRANSFER(Class)                                                                 \
    template void Class::Transfer<TypeTreeWriter>(TypeTreeWriter&);                                          \
    template void Class::Transfer<SafeBinaryReader>(SafeBinaryReader&);                                      \
    template void Class::Transfer<StreamedBinaryReader>(StreamedBinaryReader&);                              \
    template void Class::Transfer<StreamedBinaryReaderSwapped>(StreamedBinaryReaderSwapped&);                \
    template void Class::Transfer<StreamedBinaryWriter>(StreamedBinaryWriter&);                              \
    template void Class::Transfer<PPtrRemapper>(PPtrRemapper&);

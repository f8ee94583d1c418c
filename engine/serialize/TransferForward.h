#pragma once
// Forward declarations of the transfer kinds, for headers that only declare
// transfer operations (such as the six transfer operations of Object).
class TypeTreeWriter;
class SafeBinaryReader;
template <bool kSwapBytes> class StreamedBinaryReaderT;
typedef StreamedBinaryReaderT<false> StreamedBinaryReader;
typedef StreamedBinaryReaderT<true> StreamedBinaryReaderSwapped;
class StreamedBinaryWriter;
class PPtrRemapper;
class GenerateIDFunctor;
class TypeTree;
class TypeTreeIterator;
class CachedReader;
class CachedWriter;
class CacheReaderBase;
class CacheWriterBase;
struct StreamingInfo;

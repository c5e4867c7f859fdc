// blobToType and typeToBlob: copy one header field of a wire record between the record's bytes
// and a variable, byte by byte in memory order, through an 8-byte bucket.
//
// Each returns the position just behind the field. A field wider than the bucket is reported as
// "overran bucket size in blobToType" through errorOut, which throws; the bytes past the bucket
// are then neither read nor written. No byte order is converted: on the little-endian processors
// the system runs on, memory order is the record's little-endian order.
#ifndef SOCKET_BLOB_H
#define SOCKET_BLOB_H

#include "Win32Utils.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "wire records are little-endian by memory order; this processor is not little-endian"
#endif

namespace blob {

constexpr std::size_t bucketSize = 8;

// The bytes of a T that the bucket holds: all of them for every field of a record.
template <typename T>
constexpr std::size_t bucketed = sizeof(T) < bucketSize ? sizeof(T) : bucketSize;

[[noreturn]] inline void overran()
{
    Win32Utils::errorOut("overran bucket size in blobToType", true);
    std::abort();  // errorOut with its flag set always throws
}

}  // namespace blob

template <typename T>
const char* blobToType(const char* position, T& value)
{
    static_assert(std::is_trivially_copyable_v<T>, "a field is copied as its bytes");
    char bucket[blob::bucketSize];
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        if (i >= blob::bucketSize)
            blob::overran();
        bucket[i] = position[i];
    }
    std::memcpy(&value, bucket, blob::bucketed<T>);
    return position + sizeof(T);
}

template <typename T>
char* typeToBlob(char* position, const T& value)
{
    static_assert(std::is_trivially_copyable_v<T>, "a field is copied as its bytes");
    char bucket[blob::bucketSize];
    std::memcpy(bucket, &value, blob::bucketed<T>);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        if (i >= blob::bucketSize)
            blob::overran();
        position[i] = bucket[i];
    }
    return position + sizeof(T);
}

#endif

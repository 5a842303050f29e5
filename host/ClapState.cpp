/*
 * Feeds a byte vector to a plug-in through a read callback that advances one shared position; the
 * vector is held by reference and must outlive the stream.
 */
#include "host/ClapState.h"

#include <algorithm>
#include <cstring>

ClapStateStream::ClapStateStream(const std::vector<unsigned char>& bytes)
    : bytes(bytes), record{this, [](const clap_istream* stream, void* buffer, std::uint64_t size)
                           {
                               auto& state = *static_cast<ClapStateStream*>(stream->ctx);
                               // With 10 bytes, position 8 and a size of 4, count is min(4, 2) =
                               // 2; the next read returns 0, the end of the stream.
                               const std::size_t count =
                                   static_cast<std::size_t>(std::min<std::uint64_t>(
                                       size, state.bytes.size() - state.position));
                               if (count > 0)
                                   std::memcpy(buffer, state.bytes.data() + state.position, count);
                               state.position += count;
                               return static_cast<std::int64_t>(count);
                           }}
{
}

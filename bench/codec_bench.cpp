// codec_bench: pack and unpack of one record, for a body of 0, 11 (a request's name) and 256 bytes
// (a full file_data). Bytes per second count the whole record, header included.
#include "CSocket.h"
#include "msgBlock.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

msgBlock messageOf(std::int32_t length)
{
    const std::string body(static_cast<std::size_t>(length), 'x');
    return msgBlock::buildMsg(0, file_data, length, body.data());
}

void BM_pack(benchmark::State& state)
{
    const msgBlock m = messageOf(static_cast<std::int32_t>(state.range(0)));
    char record[CSocket::maxRecordSize];
    for (auto _ : state) {
        benchmark::DoNotOptimize(CSocket::pack(record, 272, m));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (CSocket::headerSize + state.range(0)));
}
BENCHMARK(BM_pack)->Arg(0)->Arg(11)->Arg(256);

void BM_unpack(benchmark::State& state)
{
    char record[CSocket::maxRecordSize];
    const auto size = CSocket::pack(record, 272, messageOf(static_cast<std::int32_t>(state.range(0))));
    msgBlock m;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CSocket::unpack(record, 272, m));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_unpack)->Arg(0)->Arg(11)->Arg(256);

}  // namespace

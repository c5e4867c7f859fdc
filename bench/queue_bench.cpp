// queue_bench: the cost of moving full file_data messages (256 body bytes) through an
// mtqueue<msgBlock>, as msgQ moves them:
//   BM_enQdeQ         one enQ and one deQ on the same thread (the queue holds one node at most)
//   BM_enQdeQ_batch   range(0) enQs, then as many deQs (the queue holds that many nodes)
//   BM_handover       enQs on this thread while a second thread takes them off as they come,
//                     polling size as the collector does, but without pausing while it is empty
// Items per second count messages.
#include "msgBlock.h"
#include "mtqueue.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace {

msgBlock fullData()
{
    const std::string body(msgBlock::maxLength, 'x');
    return msgBlock::buildMsg(0, file_data, msgBlock::maxLength, body.data());
}

void BM_enQdeQ(benchmark::State& state)
{
    mtqueue<msgBlock> q;
    const msgBlock in = fullData();
    msgBlock out;
    for (auto _ : state) {
        q.enQ(in);
        q.deQ(out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_enQdeQ);

void BM_enQdeQ_batch(benchmark::State& state)
{
    mtqueue<msgBlock> q;
    const msgBlock in = fullData();
    msgBlock out;
    const auto batch = state.range(0);
    for (auto _ : state) {
        for (std::int64_t i = 0; i < batch; ++i)
            q.enQ(in);
        for (std::int64_t i = 0; i < batch; ++i)
            q.deQ(out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_enQdeQ_batch)->Arg(64)->Arg(4096);

void BM_handover(benchmark::State& state)
{
    mtqueue<msgBlock> q;
    const msgBlock in = fullData();
    std::atomic<std::int64_t> sent{0};
    std::atomic<bool> producing{true};
    std::thread taker([&] {
        msgBlock out;
        std::int64_t taken = 0;
        while (producing.load() || taken < sent.load()) {
            if (q.size() > 0) {
                q.deQ(out);
                ++taken;
            } else {
                std::this_thread::yield();
            }
        }
    });
    for (auto _ : state) {
        q.enQ(in);
        sent.fetch_add(1, std::memory_order_relaxed);
    }
    producing.store(false);
    taker.join();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_handover)->UseRealTime();

}  // namespace

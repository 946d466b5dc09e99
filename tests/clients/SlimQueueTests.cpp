#include "clients/SlimQueue.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace corvale {
namespace {

using testing::eventually;

using namespace std::chrono_literals;

// A one-way door a test opens when it is ready; waiting is bounded so a broken queue fails instead of hanging.
class Gate {
 public:
  void open() {
    std::lock_guard lock(m_mutex);
    m_open = true;
    m_changed.notify_all();
  }
  bool wait() {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, testing::patience, [&] { return m_open; });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_open = false;
};

// Records what happened, in order, from any thread.
class Journal {
 public:
  void add(std::string entry) {
    std::lock_guard lock(m_mutex);
    m_entries.push_back(std::move(entry));
  }
  std::vector<std::string> entries() {
    std::lock_guard lock(m_mutex);
    return m_entries;
  }

 private:
  std::mutex m_mutex;
  std::vector<std::string> m_entries;
};

TEST(SlimQueue, RunsForOneKeyFollowEachOtherEvenWhenOneFails) {
  SlimQueue queue;
  Journal journal;
  Gate releaseFirst;
  std::optional<int> first, second, third;
  std::jthread a([&] {
    first = queue.run("sim", {}, [&](std::stop_token) {
      journal.add("first started");
      releaseFirst.wait();
      journal.add("first ended");
      return -1;  // a failed run
    });
  });
  ASSERT_TRUE(eventually([&] { return journal.entries().size() == 1; }));
  std::jthread b([&] {
    second = queue.run("sim", {}, [&](std::stop_token) {
      journal.add("second ran");
      return 2;
    });
  });
  ASSERT_TRUE(eventually([&] { return queue.activeRuns("sim") == 2; }));
  bool thirdThrew = false;
  std::jthread c([&] {
    try {
      third = queue.run("sim", {}, [&](std::stop_token) -> int {
        journal.add("third ran");
        throw std::runtime_error("thrown");
      });
    } catch (const std::runtime_error&) {
      thirdThrew = true;
    }
  });
  ASSERT_TRUE(eventually([&] { return queue.activeRuns("sim") == 3; }));
  EXPECT_EQ(journal.entries(), std::vector<std::string>{"first started"});
  releaseFirst.open();
  a.join();
  b.join();
  EXPECT_EQ(first, -1);
  EXPECT_EQ(second, 2);
  c.join();
  EXPECT_TRUE(thirdThrew);
  EXPECT_EQ(journal.entries(), (std::vector<std::string>{"first started", "first ended", "second ran", "third ran"}));
  EXPECT_EQ(queue.run("sim", {}, [](std::stop_token) { return 4; }), 4);  // a throwing run does not break the chain
  EXPECT_EQ(queue.tailCount(), 1u);
  EXPECT_EQ(queue.activeRuns("sim"), 0u);
}

TEST(SlimQueue, DifferentKeysRunSideBySide) {
  SlimQueue queue;
  Gate aStarted, bStarted;
  bool aSawB = false, bSawA = false;
  std::jthread a([&] {
    queue.run("sim-a", {}, [&](std::stop_token) {
      aStarted.open();
      return aSawB = bStarted.wait();
    });
  });
  std::jthread b([&] {
    queue.run("sim-b", {}, [&](std::stop_token) {
      bStarted.open();
      return bSawA = aStarted.wait();
    });
  });
  a.join();
  b.join();
  EXPECT_TRUE(aSawB);
  EXPECT_TRUE(bSawA);
  EXPECT_EQ(queue.tailCount(), 2u);
}

TEST(SlimQueue, ACallerStoppedWhileWaitingNeverRunsButKeepsItsPlace) {
  SlimQueue queue;
  Journal journal;
  Gate releaseFirst;
  std::jthread a([&] {
    queue.run("sim", {}, [&](std::stop_token) {
      journal.add("first started");
      releaseFirst.wait();
      journal.add("first ended");
      return 1;
    });
  });
  ASSERT_TRUE(eventually([&] { return journal.entries().size() == 1; }));
  std::optional<int> second;
  std::stop_source stopSecond;
  std::jthread b([&] {
    second = queue.run("sim", stopSecond.get_token(), [&](std::stop_token) {
      journal.add("second ran");
      return 2;
    });
    journal.add("second returned");
  });
  ASSERT_TRUE(eventually([&] { return queue.activeRuns("sim") == 2; }));
  std::jthread c([&] {
    queue.run("sim", {}, [&](std::stop_token) {
      journal.add("third ran");
      return 3;
    });
  });
  ASSERT_TRUE(eventually([&] { return queue.activeRuns("sim") == 3; }));
  stopSecond.request_stop();
  // The stop does not cut the wait short: the second caller is still waiting behind the first.
  EXPECT_EQ(journal.entries(), std::vector<std::string>{"first started"});
  releaseFirst.open();
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(second, std::nullopt);
  auto entries = journal.entries();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0], "first started");
  EXPECT_EQ(entries[1], "first ended");
  // "second returned" and "third ran" may come in either order: the second caller returns as the third starts.
  std::sort(entries.begin() + 2, entries.end());
  EXPECT_EQ(entries[2], "second returned");
  EXPECT_EQ(entries[3], "third ran");
}

TEST(SlimQueue, AStopDuringTheOperationReachesItAndTheNextRunFollows) {
  SlimQueue queue;
  Journal journal;
  std::stop_source stopFirst;
  std::jthread a([&] {
    queue.run("sim", stopFirst.get_token(), [&](std::stop_token token) {
      journal.add("first started");
      bool stopped = eventually([&] { return token.stop_requested(); });
      journal.add(stopped ? "first saw the stop" : "first missed the stop");
      return 1;
    });
  });
  ASSERT_TRUE(eventually([&] { return journal.entries().size() == 1; }));
  std::jthread b([&] {
    queue.run("sim", {}, [&](std::stop_token) {
      journal.add("second ran");
      return 2;
    });
  });
  ASSERT_TRUE(eventually([&] { return queue.activeRuns("sim") == 2; }));
  stopFirst.request_stop();
  a.join();
  b.join();
  EXPECT_EQ(journal.entries(), (std::vector<std::string>{"first started", "first saw the stop", "second ran"}));
}

}  // namespace
}  // namespace corvale

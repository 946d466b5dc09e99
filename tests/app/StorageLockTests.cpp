// One Corvale per storage folder: launches of the real application on one temporary home, and takeovers decided in
// this process.
#include "app/StorageLock.h"
#include "clients/ChildProcess.h"
#include "clients/UniqueFd.h"
#include "features/MinimumVersionStore.h"
#include "support/StoragePaths.h"

#include "support/Eventually.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QLockFile>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <fstream>
#include <sstream>
#include <thread>

namespace corvale {
namespace {

std::string readAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

// One launch of the application with HOME at the test's folder, its output collected until it exits.
struct Launch {
  std::shared_ptr<ChildProcess> process;
  std::string output;
  std::int32_t status = -1;
  std::thread reader;

  Launch(const testing::TemporaryFolder& home, std::vector<std::string> arguments = {}) {
    std::vector<std::string> command = {"HOME=" + home.path().string(), "QT_QPA_PLATFORM=offscreen",
                                        "CORVALE_TOOL_ROOT=" + (home / "no-tools").string(), CORVALE_EXECUTABLE};
    command.insert(command.end(), arguments.begin(), arguments.end());
    auto spawned = ChildProcess::spawn("/usr/bin/env", command, std::nullopt);
    if (!spawned.hasValue()) throw std::runtime_error("could not start the application");
    process = spawned.value();
    reader = std::thread([this] { status = process->readUntilExit([this](std::string_view bytes) { output += bytes; }); });
  }
  ~Launch() {
    if (reader.joinable()) {
      process->terminate();
      reader.join();
    }
  }
  // Its exit status once it has exited; -1 when it still runs after the test's patience.
  std::int32_t exited() {
    if (!testing::eventually([&] { return !process->isRunning(); })) return -1;
    reader.join();
    return status;
  }
};

struct StorageLockTest : ::testing::Test {
  testing::TemporaryFolder home;
  StoragePaths storage{Paths::forHome(home.path())};
  std::filesystem::path lockFile = storage.file("corvale.lock");
  // Written compactly, as Corvale never writes it: any rewrite shows.
  const std::string projects =
      R"([{"configuration":"Debug","id":"11111111-2222-3333-4444-555555555555","name":"Shop","path":"/nowhere/Shop.xcodeproj"}])";

  void SetUp() override {
    home.write(storage.projectsFile().lexically_relative(home.path()), projects);
    // No agent API on the machine's port 4747; onboarding not finished, so no update check goes out.
    home.write(storage.file("defaults.json").lexically_relative(home.path()), R"({"corvale.agentServerEnabled": false})");
  }

  // The pid written in the lock file, 0 while there is none.
  long lockHolder() const {
    std::ifstream in(lockFile);
    long pid = 0;
    in >> pid;
    return pid;
  }
};

TEST_F(StorageLockTest, ASecondLaunchHandsInItsFloorTellsTheUserAndExits) {
  Launch first(home);
  ASSERT_TRUE(testing::eventually([&] { return lockHolder() == first.process->pid(); }));

  Launch second(home, {"--minimum-version", "9.0", "42"});
  EXPECT_EQ(second.exited(), 0);
  EXPECT_NE(second.output.find("Corvale is already running on " + storage.folder().string() + "\n"), std::string::npos)
      << second.output;
  EXPECT_EQ(readAll(storage.projectsFile()), projects);
  auto floor = MinimumVersionStore::at(storage.paths).stored();
  ASSERT_TRUE(floor);
  EXPECT_EQ(*floor, (MinimumVersion{"9.0", 42}));
  EXPECT_EQ(lockHolder(), first.process->pid()) << "the first keeps the folder";

  first.process->terminate();  // the quit path: nothing runs, so it ends at once
  EXPECT_EQ(first.exited(), 0) << first.output;
}

TEST_F(StorageLockTest, ALockLeftByACrashedCorvaleDoesNotBlockTheNextLaunch) {
  {
    Launch crashed(home);
    ASSERT_TRUE(testing::eventually([&] { return lockHolder() == crashed.process->pid(); }));
    ::kill(crashed.process->pid(), SIGKILL);
    EXPECT_EQ(crashed.exited(), SIGKILL);
  }
  ASSERT_TRUE(std::filesystem::exists(lockFile)) << "the crash left its lock behind";
  Launch next(home);
  EXPECT_TRUE(testing::eventually([&] { return lockHolder() == next.process->pid(); })) << next.output;
}

// As Qt writes it on another Mac: pid, application, host name, machine id, boot id.
constexpr const char* anotherMachinesLock = "4242\ncorvale\nother-mac.local\nOTHER-MACHINE-ID\nOTHER-BOOT-ID\n";

TEST_F(StorageLockTest, ALockRestoredFromAnotherMachineIsTakenOver) {
  home.write(lockFile.lexically_relative(home.path()), anotherMachinesLock);
  Launch next(home);
  EXPECT_TRUE(testing::eventually([&] { return lockHolder() == next.process->pid(); })) << next.output;
  EXPECT_TRUE(next.process->isRunning()) << next.output;
}

TEST_F(StorageLockTest, ALockFileThatIsHeldIsNeverTakenOverWhateverMachineItNames) {
  home.write(lockFile.lexically_relative(home.path()), anotherMachinesLock);
  // A live holder keeps the file's own lock for its whole life.
  UniqueFd holder(::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(holder);
  ASSERT_EQ(::flock(holder.get(), LOCK_EX | LOCK_NB), 0);

  Launch second(home);
  EXPECT_EQ(second.exited(), 0);
  EXPECT_NE(second.output.find("Corvale is already running on "), std::string::npos) << second.output;
  EXPECT_EQ(readAll(lockFile), anotherMachinesLock);
  EXPECT_EQ(readAll(storage.projectsFile()), projects);
}

// Takeovers decided in this process, against a date the test sets: a file's age is all that tells a launch still
// writing its lock from one that never will.
struct StorageLockTakeover : ::testing::Test {
  testing::TemporaryFolder home;
  Paths paths = Paths::forHome(home.path());
  std::filesystem::path lockFile = paths.storageFolder() / "corvale.lock";
  const Date written = Date(std::chrono::seconds(1'741'010'709));

  // A lock file as a launch leaves it between creating and locking it, last written at `written`.
  void writeLockFile(const std::string& content) {
    home.write(lockFile.lexically_relative(home.path()), content);
    std::filesystem::last_write_time(lockFile, std::chrono::file_clock::from_sys(written));
  }
  bool heldByThisProcess() {
    std::ifstream in(lockFile);
    long pid = 0;
    in >> pid;
    return pid == ::getpid();
  }
};

TEST_F(StorageLockTakeover, AnEmptyLockFileIsALaunchInProgressForTenSeconds) {
  using std::chrono::milliseconds;
  struct Case {
    const char* name;
    Date now;
    bool takenOver;
  };
  const std::vector<Case> cases = {
      {"brand new", written, false},
      {"almost ten seconds old", written + milliseconds(9'999), false},
      {"ten seconds old", written + std::chrono::seconds(10), true},
      {"written ten seconds ahead of the clock", written - std::chrono::seconds(10), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeLockFile("");
    StorageLock lock(paths, [&] { return c.now; });
    EXPECT_EQ(lock.isHeldElsewhere(), !c.takenOver);
    EXPECT_EQ(heldByThisProcess(), c.takenOver);
    if (!c.takenOver) {
      EXPECT_EQ(readAll(lockFile), "");
    }
  }
}

// A launch taking over holds the guard; a second one, even on a lock file stale by every measure, leaves the file
// to it.
TEST_F(StorageLockTakeover, ABusyGuardLeavesTheLockFileAlone) {
  writeLockFile(anotherMachinesLock);
  QLockFile guard(QString::fromStdString(lockFile.string() + ".takeover"));
  ASSERT_TRUE(guard.tryLock(0));
  {
    StorageLock lock(paths, [&] { return written + std::chrono::hours(1); });
    EXPECT_TRUE(lock.isHeldElsewhere());
  }
  EXPECT_EQ(readAll(lockFile), anotherMachinesLock);

  guard.unlock();
  StorageLock lock(paths, [&] { return written + std::chrono::hours(1); });
  EXPECT_FALSE(lock.isHeldElsewhere());
  EXPECT_TRUE(heldByThisProcess());
}

#if defined(__linux__)
// A POSIX record lock is no holder's: Corvale's lock is a flock. Where the two kinds share one list (macOS), such a
// lock refuses the flock too and the file is rightly left alone; Linux keeps them apart. Held through its own open
// file, so nothing the takeover opens or closes drops it.
TEST_F(StorageLockTakeover, AStaleLockFileUnderARecordLockNobodyFlockedIsTakenOver) {
  struct Case {
    const char* name;
    std::string content;
  };
  const std::vector<Case> cases = {{"another machine's", anotherMachinesLock}, {"an empty one, old enough", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeLockFile(c.content);
    UniqueFd recordHolder(::open(lockFile.c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(recordHolder);
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(recordHolder.get(), F_OFD_SETLK, &range), 0);

    StorageLock lock(paths, [&] { return written + std::chrono::hours(1); });
    EXPECT_FALSE(lock.isHeldElsewhere());
    EXPECT_TRUE(heldByThisProcess());
  }
}
#endif

}  // namespace
}  // namespace corvale

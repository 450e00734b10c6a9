/*
 * Checks how a store file on disk becomes the router's view of where to forward, along with the
 * log and lock files that lie beside it. Tests write a real store in a temporary directory, read
 * it back through route_table or a RouteSource, and compare the endpoint, the problem text and the
 * notes. RouteSource reports through a callback that collects lines in the fixture, so a test can
 * check both the current view and what was said about it, in order. The log and lock tests need
 * only the directory.
 */
#include "router/route_table.h"

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "router/route_log.h"
#include "store/store.h"
#include "support/english.h"
#include "support/temp_dir.h"
#include "util/paths.h"

namespace tollvane::router {
namespace {
namespace fs = std::filesystem;
using test::read_file;
using test::TempDirTest;
using test::write_file;

const std::string MACHINE = "PC1|alice";

class RouteTableTest : public TempDirTest {
protected:
    fs::path file() const { return dir.path() / "profiles.json"; }

    // A store with two endpoints, each with its key, routing to `routed`.
    void write_store(const std::string& routed) {
        Store store(file(), MACHINE);
        Endpoint one;
        one.id = "one";
        one.name = "Relay One";
        one.base_url = "https://one.example/v1";
        one.model = "m1";
        one.effort = "low";
        // Has no name, model or effort, so the fallbacks show: the id stands in for the name and a
        // default for the model.
        Endpoint two;
        two.id = "two";
        two.base_url = "https://two.example/v1";
        store.save_endpoints({one, two});
        store.set_endpoint_key("one", "sk-one");
        store.set_endpoint_key("two", "sk-two");
        store.ensure_router_token();
        // The id is not checked against the list here: "gone" is stored as given and only shows as
        // a problem when the table is built.
        store.set_routed_endpoint(routed);
    }

    // Filled by the callback from source(), which captures the fixture, so a RouteSource must not
    // outlive it.
    std::vector<std::string> notes;
    RouteSource source() {
        return RouteSource(file(), MACHINE, [this](const std::string& line) { notes.push_back(line); });
    }
};

TEST_F(RouteTableTest, TheRoutedEndpointWithItsKeyModelAndEffort) {
    write_store("two");
    const Store store(file(), MACHINE);
    RouteTable table = route_table(store);
    EXPECT_EQ(table.token, store.router_token());
    ASSERT_TRUE(table.endpoint);
    EXPECT_EQ(table.endpoint->name, "two");  // the id when there is no name
    EXPECT_EQ(table.endpoint->key, "sk-two");
    EXPECT_EQ(table.endpoint->model, "gpt-5.6-luna");  // the default a switch writes too
    EXPECT_EQ(table.endpoint->effort, "");

    write_store("one");
    table = route_table(Store(file(), MACHINE));
    ASSERT_TRUE(table.endpoint);
    EXPECT_EQ(table.endpoint->name, "Relay One");
    EXPECT_EQ(table.endpoint->base_url, "https://one.example/v1");
    EXPECT_EQ(table.endpoint->model, "m1");
    EXPECT_EQ(table.endpoint->effort, "low");

    write_store("");
    EXPECT_EQ(route_table(Store(file(), MACHINE)).endpoint_problem, "還沒有選定要轉送的節點。");
    write_store("gone");
    EXPECT_EQ(route_table(Store(file(), MACHINE)).endpoint_problem, "要轉送的節點（ID gone）已經不在設定檔裡。");
}

TEST_F(RouteTableTest, SourceFollowsTheFileAndKeepsTheLastGoodViewOfAnUnreadableOne) {
    write_store("one");
    RouteSource routes = source();
    const auto first = routes.current();
    ASSERT_TRUE(first->endpoint);
    EXPECT_EQ(first->endpoint->id, "one");
    EXPECT_EQ(routes.current(), first);  // unchanged file, same view

    write_store("two");
    const auto second = routes.current();
    ASSERT_TRUE(second->endpoint);
    EXPECT_EQ(second->endpoint->id, "two");
    EXPECT_EQ(first->endpoint->id, "one");  // a request holding the old view keeps it

    const std::string good = read_file(file());
    write_file(file(), "{ half written");
    // Two reads of one broken file: the notes compared below hold a single line for it, so a
    // lasting failure is reported once, not per read.
    EXPECT_EQ(routes.current(), second);
    EXPECT_EQ(routes.current(), second);
    EXPECT_EQ(read_file(file()), "{ half written");  // never moved aside or rewritten by the router

    write_file(file(), good);
    routes.reload();
    // Recovery leads back to the endpoint already in use, so no fourth note is added.
    EXPECT_EQ(routes.current()->endpoint->id, "two");

    const std::string path = native_path_text(file());
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "轉送到節點「Relay One」（https://one.example/v1）",
                         "轉送到節點「two」（https://two.example/v1）",
                         "繼續用上次讀到的設定，因為設定檔 " + path + " 讀不到：設定檔損毀，讀不出來（JSONDecodeError）。",
                     }));
}

// The notes are whole English sentences, the queue's order and the file's problem put in their place.
TEST_F(RouteTableTest, NotesInEnglish) {
    test::EnglishTexts english;
    write_store("one");
    {
        Store store(file(), MACHINE);
        store.set_router_queue({"one", "two"});
    }
    RouteSource routes = source();
    // Nothing has called current() yet, but the first note is expected all the same, so building
    // the RouteSource already reads the store.
    write_file(file(), "{ half written");
    routes.reload();
    ASSERT_EQ(notes.size(), 2u);
    // The head of the queue is given with its address, the ones after it by name alone.
    EXPECT_EQ(notes[0], "Forwarding to the relay \"Relay One\" (https://one.example/v1), then in turn to \"two\"");
    const std::string because = "Going on with the settings read last time, because the configuration file " +
                                native_path_text(file()) + " cannot be read: ";
    EXPECT_TRUE(notes[1].starts_with(because)) << notes[1];
    // The reason arrives as a sentence with its own full stop, which must not be doubled, in
    // either script.
    EXPECT_TRUE(notes[1].ends_with(".") && !notes[1].ends_with("..") && !notes[1].ends_with("。.")) << notes[1];
}

TEST_F(RouteTableTest, LogIsRotatedPastItsLimitIntoOneOlderFile) {
    EXPECT_EQ(log_path_for(dir / "設定/profiles.json"), dir / "設定/profiles.router.log");
    const fs::path path = dir / "profiles.router.log";
    std::vector<std::string> echoed;
    // With "\n" a line takes 61 bytes: the second write finds 61, below 100, and is added; the
    // third finds 122 and starts a new file.
    RouteLog log(path, 100, [&](const std::string& line) { echoed.push_back(line); });
    const std::string line(60, 'a');
    log.write(line);
    log.write(line);  // the file is still below the limit before this line
    log.write("b");
    const std::string end = platform::is_windows() ? "\r\n" : "\n";
    EXPECT_EQ(read_file(path), "b" + end);
    EXPECT_EQ(read_file(fs::path(path.string() + ".1")), line + end + line + end);

    // The next time the older file is replaced, not kept beside.
    log.write(line);
    // Finds 2 + 61 = 63 bytes, so it still fits; "c" then meets 124 and rotates again.
    log.write(line);
    log.write("c");
    EXPECT_EQ(read_file(path), "c" + end);
    EXPECT_EQ(read_file(fs::path(path.string() + ".1")), "b" + end + line + end + line + end);
    EXPECT_EQ(echoed.size(), 6u);
}

TEST_F(RouteTableTest, LogTailGivesTheLastWholeLinesOldestFirst) {
    const fs::path path = dir / "profiles.router.log";
    EXPECT_TRUE(log_tail(path, 6).empty());  // no log yet
    // The "\r" is stripped, the empty line counts as a line, and "five" is given although no line
    // end follows it.
    write_file(path, "one\r\ntwo\n\nfour\nfive");
    EXPECT_EQ(log_tail(path, 3), (std::vector<std::string>{"", "four", "five"}));
    EXPECT_EQ(log_tail(path, 9), (std::vector<std::string>{"one", "two", "", "four", "five"}));
    EXPECT_TRUE(log_tail(path, 0).empty());

    // A large log: only its end is read, and the line cut where reading starts is left out.
    std::string big;
    for (int i = 0; i < 20000; ++i) big += "request " + std::to_string(i) + " " + std::string(40, 'x') + "\n";
    write_file(path, big);
    const std::vector<std::string> tail = log_tail(path, 2);
    ASSERT_EQ(tail.size(), 2u);
    EXPECT_EQ(tail[0].substr(0, 14), "request 19998 ");
    EXPECT_EQ(tail[1].substr(0, 14), "request 19999 ");
    // Two lines in 5006 bytes, yet one comes back: reading starts inside the long line, whose
    // remainder is dropped. Fewer lines than asked for is therefore a valid result.
    write_file(path, std::string(5000, 'y') + "\nlast\n");
    EXPECT_EQ(log_tail(path, 2), (std::vector<std::string>{"last"}));
}

TEST_F(RouteTableTest, ARouterRunsWhileItsLockIsHeld) {
    const fs::path store = dir / "profiles.json";
    EXPECT_EQ(router_lock_path(store), dir / "profiles.router.lock");
    EXPECT_FALSE(router_running(store));
    {
        const std::unique_ptr<platform::FileLock> held = platform::try_lock_file(router_lock_path(store));
        ASSERT_NE(held, nullptr);
        // The holder is this same process, and the check must notice the lock even so.
        EXPECT_TRUE(router_running(store));
    }
    EXPECT_FALSE(router_running(store));  // the check itself let go of the lock
    EXPECT_NE(platform::try_lock_file(router_lock_path(store)), nullptr);
    // A directory that does not exist means no router is running, not an error.
    EXPECT_FALSE(router_running(dir / "missing/profiles.json"));
}

}  // namespace
}  // namespace tollvane::router

// Paths at exactly the size of their 2,048-byte buffers: 2,047 bytes and the
// terminator are a whole path that every file operation takes, one byte more
// is refused as too long and never cut (a cut path names another file).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/platform/files.h"
#include "frontend/platform/paths.h"
#include "tests/frontend/support/leftover_temporary_files.h"
#include "tests/frontend/support/temp_folder.h"

namespace {

// A path of exactly n bytes under the folder: folders of 200-byte names, then
// a last name of what is left (no name is longer than the system allows).
std::string path_of_length(const std::string& folder, size_t n) {
    std::string p = folder;
    while (n - p.size() > 250) p += "/" + std::string(200, 'd');
    p += "/" + std::string(n - p.size() - 1, 'f');
    return p;
}

TEST(path_budget, a_path_that_fills_its_buffer_is_opened_and_one_byte_more_is_refused) {
    temp_folder t;
    ASSERT_LT(t.path.size(), 200u);
    const std::string whole = path_of_length(t.path, fe_path_max - 1);
    const std::string over = path_of_length(t.path + "/o", fe_path_max);
    ASSERT_EQ(whole.size(), 2047u);
    ASSERT_EQ(over.size(), 2048u);
    std::filesystem::create_directories(std::filesystem::path(whole).parent_path());
    std::filesystem::create_directories(std::filesystem::path(over).parent_path());

    FILE* f = fopen_utf8(whole.c_str(), "wb");
    ASSERT_NE(f, nullptr) << "2,047 bytes";
    std::fputs("whole", f);
    std::fclose(f);
    size_t size = 0;
    unsigned char* data = read_file(whole.c_str(), &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "whole");
    std::free(data);
    uint64_t length = 0;
    EXPECT_TRUE(file_size_of(whole.c_str(), &length));
    EXPECT_EQ(length, 5u);

    errno = 0;
    EXPECT_EQ(fopen_utf8(over.c_str(), "wb"), nullptr) << "2,048 bytes";
    EXPECT_EQ(errno, ENAMETOOLONG);
    const std::filesystem::path over_folder = std::filesystem::path(over).parent_path();
    EXPECT_TRUE(std::filesystem::is_empty(over_folder)) << "no file made, neither whole nor cut to fit";
    errno = 0;
    EXPECT_EQ(read_file(over.c_str(), &size), nullptr);
    EXPECT_EQ(errno, ENAMETOOLONG);

    // Folders: one of 2,047 bytes is made and listed, one more byte is refused.
    const std::string folder_whole = path_of_length(t.path + "/m", fe_path_max - 1);
    EXPECT_TRUE(make_dirs(folder_whole.c_str()));
    EXPECT_TRUE(dir_exists(folder_whole.c_str()));
    dir_entry* entries = nullptr;
    EXPECT_EQ(list_dir(folder_whole.c_str(), &entries), 0);
    std::free(entries);
    const std::string folder_over = path_of_length(t.path + "/n", fe_path_max);
    EXPECT_FALSE(make_dirs(folder_over.c_str()));
    EXPECT_FALSE(std::filesystem::exists(folder_over));
    EXPECT_EQ(list_dir(folder_over.c_str(), &entries), -1);
}

// The serial the next temporary name of this process takes: a write into a
// folder that is not there fails naming the temporary file it tried,
// "<path>.<process id>-<serial>.tmp".
unsigned long next_temporary_serial(const temp_folder& t) {
    const std::string missing = t / "missing/target";
    char err[256] = "";
    EXPECT_FALSE(write_file_atomic(missing.c_str(), "x", 1, err, sizeof err));
    const std::string said = err;
    const std::string lead = "cannot create " + missing + "." + std::to_string(::getpid()) + "-";
    EXPECT_EQ(said.substr(0, lead.size()), lead);
    EXPECT_EQ(said.substr(said.size() - 4), ".tmp");
    return std::stoul(said.substr(lead.size())) + 1;
}

std::string temporary_suffix(unsigned long serial) {
    return "." + std::to_string(::getpid()) + "-" + std::to_string(serial) + ".tmp";
}

TEST(path_budget, an_atomic_write_takes_a_target_whose_temporary_name_fills_the_buffer) {
    temp_folder t;
    // A target whose temporary name is 2,047 bytes is written; one whose
    // temporary name would be 2,048 is refused as too long, never cut.
    const std::string whole = path_of_length(t.path, fe_path_max - 1 - temporary_suffix(next_temporary_serial(t)).size());
    std::filesystem::create_directories(std::filesystem::path(whole).parent_path());
    char err[256] = "";
    ASSERT_TRUE(write_file_atomic(whole.c_str(), "abc", 3, err, sizeof err)) << err;
    EXPECT_EQ(get(whole), "abc");

    const std::string over = path_of_length(t / "o", fe_path_max - temporary_suffix(next_temporary_serial(t)).size());
    std::filesystem::create_directories(std::filesystem::path(over).parent_path());
    errno = 0;
    EXPECT_FALSE(write_file_atomic(over.c_str(), "abc", 3, err, sizeof err));
    EXPECT_EQ(errno, ENAMETOOLONG);
    EXPECT_EQ(std::string(err), "the path is too long: " + over.substr(0, 200));
    EXPECT_FALSE(std::filesystem::exists(over));
    EXPECT_EQ(leftover_temporary_files(t.path), std::vector<std::string>{});
}

}  // namespace

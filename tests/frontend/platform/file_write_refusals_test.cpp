// What the atomic write refuses before it touches the disk: a length with nothing
// to write (no file is made, and the reason names the file); no data and no length
// is an empty file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "frontend/platform/files.h"
#include "tests/frontend/support/leftover_temporary_files.h"
#include "tests/frontend/support/temp_folder.h"

namespace {

TEST(WriteFileRefusals, ALengthWithoutDataIsRefusedAndNoFileIsMade) {
    temp_folder t("fe_write_refusal");
    const std::string path = t / "nvram.bin";
    char err[256] = "";
    errno = 0;
    EXPECT_FALSE(write_file_atomic(path.c_str(), nullptr, 3, err, sizeof err));
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(std::string(err), "nothing to write to " + path);
    struct stat st;
    EXPECT_NE(stat(path.c_str(), &st), 0) << "a file was made";
    EXPECT_EQ(leftover_temporary_files(t.path), std::vector<std::string>{});

    ASSERT_TRUE(write_file_atomic(path.c_str(), nullptr, 0, err, sizeof err)) << err;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
}

}  // namespace

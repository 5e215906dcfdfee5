// The README and the pages of docs/ against the tree and the program: every
// command, option, path, variable, target and test label they name is there
// (the rules are in tests/frontend/support/doc_names.h), and the check itself
// finds what is missing and passes over what is not the tree's.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/frontend/support/doc_names.h"
#include "tests/frontend/support/program_runner.h"
#include "tests/frontend/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

std::string finding_lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += "\n  " + l;
    return out;
}

// The documents: the README and every page of docs/.
std::vector<std::string> documents_of(const fs::path& root) {
    std::vector<std::string> out = {"README.md"};
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(root / "docs", ec))
        if (e.path().extension() == ".md") out.push_back("docs/" + e.path().filename().string());
    return out;
}

}  // namespace

TEST(docs_names, every_command_option_and_file_the_documents_name_is_there) {
    temp_folder home("fe_docs");
    const program_runner::run_result help = program_runner::run_program(home.path, "--help");
    ASSERT_EQ(help.exit_code, 0) << help.output;
    const doc_names::tree_facts tree = doc_names::facts_of(FE_SOURCE_DIR, help.output);
    ASSERT_GE(tree.program_options.size(), 10u) << "the options were not read from --help:\n" << help.output;

    const std::vector<std::string> docs = documents_of(FE_SOURCE_DIR);
    ASSERT_GE(docs.size(), 4u) << "the README and docs/sound.md, testing.md and benchmarks.md";
    size_t names = 0;
    for (const std::string& doc : docs) {
        doc_names::checker c{tree, doc, {}, {}, {}, {}};
        c.check_document(doc_names::read_file(fs::path(FE_SOURCE_DIR) / doc));
        EXPECT_TRUE(c.findings.empty()) << doc << " names what is not there:" << finding_lines(c.findings);
        // A reader that finds nothing would pass any text.
        EXPECT_GE(c.checked.size(), 3u) << doc << ": too few names were found to check";
        names += c.checked.size();
        if (doc == "README.md") {
            // The two commands a user starts from, tests run from the second (CI's .ci/run calls it).
            EXPECT_TRUE(c.checked.count("command scripts/run.sh")) << "the README names scripts/run.sh";
            EXPECT_TRUE(c.checked.count("command scripts/test.sh")) << "the README names scripts/test.sh";
        }
    }
    EXPECT_GE(names, 100u) << "too few names were found to check";
}

namespace {

// A small tree with one name of each kind, and a document per case.
struct doc_tree_fixture {
    temp_folder root{"fe_docs_tree"};
    doc_names::tree_facts tree;

    doc_tree_fixture() {
        for (const char* d : {"scripts/tool", "tests/unit/faults", "docs", "build/release", "src"})
            fs::create_directories(root / d);
        static const struct {
            const char* path;
            const char* text;
        } files[] = {
            {"scripts/tool.sh",
             "#!/bin/bash\nwhile [ $# -gt 0 ]; do\n  case \"$1\" in\n    --fast) shift ;;\n"
             "    -h|--help) exit 0 ;;\n  esac\ndone\nexec python3 tool/main.py \"$@\"\n"},
            {"scripts/tool/main.py", "import argparse\np.add_argument(\"--deep\", type=int)\n"},
            {"scripts/runner.sh", "#!/bin/bash\nprogram=build/release/vashmere\nexec \"$program\" \"$@\"\n"},
            {"scripts/plain.sh", "#!/bin/bash\n"},
            {"tests/unit/faults/a_fault.fault", "--- search\ngone_in_a_fault\n--- end\n"},
            {"CMakeLists.txt", "add_custom_target(benchmarks)\nset_tests_properties(unit_tests PROPERTIES LABELS slow)\n"
                               "option(VM_OPTION \"an option\" OFF)\n"},
            {"src/code.cpp", "const char* v = getenv(\"APP_SETTING\"); void some_function();\n"},
            {"docs/page.md", "# A page\n"},
            {"build/release/built_only.cpp", "int built_function;\n"},
        };
        for (const auto& f : files) put(root / f.path, f.text);
        for (const char* s : {"scripts/tool.sh", "scripts/runner.sh"}) chmod((root / s).c_str(), 0755);
        chmod((root / "scripts/plain.sh").c_str(), 0644);
        tree = doc_names::facts_of(root.path, "prog\n  --rom PATH   the set\n  --portable   beside it\n");
    }
};

struct doc_case {
    const char* text;
    const char* finding;  // what the one finding names; null where there is none
};

const doc_case doc_cases[] = {
    // Commands and their options.
    {"`scripts/tool.sh --fast`", nullptr},
    {"`scripts/tool.sh --slow`", "--slow is not an option of scripts/tool.sh"},
    {"`scripts/tool.sh --deep 3`", nullptr},  // its Python part's option
    {"`scripts/tool.sh --help`", nullptr},
    {"`scripts/runner.sh --rom x.zip`", nullptr},  // passed on to the program
    {"`scripts/runner.sh --deep 3`", "--deep is not an option of scripts/runner.sh"},
    {"`scripts/gone.sh`", "the command scripts/gone.sh is not in the tree"},
    {"`scripts/plain.sh`", "scripts/plain.sh cannot be run"},
    {"`build/release/frontend/vashmere --portable`", nullptr},
    {"`path/to/vashmere --windowless`", "--windowless is not an option of the program"},
    {"`scripts/tool.sh\n--slow`", "--slow is not an option"},  // a span across a line break
    {"    scripts/tool.sh --fast    # --any --words --here are prose", nullptr},
    {"    scripts/tool.sh --slow", "--slow is not an option"},
    {"```\nscripts/tool.sh --slow\n```", "--slow is not an option"},
    // Another program's options are its own.
    {"`ctest --output-on-failure --test-dir build/release`", nullptr},
    {"`cmake -B build/x && scripts/tool.sh --slow`", "--slow is not an option"},
    // An option alone: the program's, or a script's of its section.
    {"`--portable`", nullptr},
    {"`--fast`", "--fast is an option of neither"},
    {"## Using `scripts/tool.sh`\n\nIt takes `--fast N`.", nullptr},
    {"## Using `scripts/tool.sh`\n\nIt takes `--fast`.\n\n## Elsewhere\n\nNot `--fast`.", "--fast is an option of neither"},
    // Paths: the tree's must be there; the build's output, patterns, outside paths.
    {"`scripts/tool/main.py` and `docs/page.md`", nullptr},
    {"`scripts/tool/gone.py`", "scripts/tool/gone.py is not in the tree"},
    {"`tests/unit/faults/`", nullptr},
    {"`scripts/tool.sh/`", "scripts/tool.sh/ is not in the tree"},  // a file, not a folder
    {"`tests/<folder>/faults/*.fault`", nullptr},
    {"`tests/<folder>/samples/`", "tests/<folder>/samples/ is not in the tree"},
    {"`build/release/nothing/here.cpp`, `build-baseline/<commit>/src`", nullptr},
    {"`~/.local/share/App/`, `/etc/nothing`, `$HOME/x`, `settings.ini`, `states/app-XXXXXXXX/`", nullptr},
    {"`main.py`, `*.fault`", nullptr},
    {"`gone.py`", "no file of the tree is named gone.py"},
    {"[the page](docs/page.md), [a site](https://example.org/x)", nullptr},
    {"[the page](docs/gone.md)", "the link docs/gone.md leads nowhere"},
    {"[its heading](docs/page.md#a-page), and\n\n## The `keys`: here\n\n[this one](#the-keys-here)", nullptr},
    {"[a heading](docs/page.md#a-pages)", "the link docs/page.md#a-pages leads to no heading"},
    {"## Keys\n\n[here](#key)", "the link #key leads to no heading"},
    // Variables, names, targets and labels.
    {"`APP_SETTING=1 scripts/tool.sh --fast`", nullptr},
    {"`NO_SUCH_SETTING=1`", "the variable NO_SUCH_SETTING is in no file"},
    {"`$APP_SETTING`", nullptr},
    {"`-DVM_OPTION=ON`", nullptr},
    {"`cmake -DVM_GONE=ON`", "the variable VM_GONE is in no file"},
    {"`some_function` and `unit_tests`", nullptr},
    {"`gone_function`", "the name gone_function is in no file"},
    {"`gone_in_a_fault`", "the name gone_in_a_fault is in no file"},  // a fault is no home
    {"`built_function`", "the name built_function is in no file"},    // nor is the build's output
    {"`cmake --build build/x --target benchmarks`", nullptr},
    {"`cmake --build build/x --target gone`", "the target gone is in no file"},
    {"`ctest -L slow` and `-LE slow`", nullptr},
    {"`ctest -L quick`", "the label quick is in no file"},
    {"`ctest -R unit_tests_3`", nullptr},  // a pattern of test names
};

}  // namespace

TEST(docs_names, the_check_finds_each_name_that_is_not_there_and_passes_over_the_rest) {
    doc_tree_fixture f;
    ASSERT_FALSE(f.root.path.empty());
    ASSERT_EQ(f.tree.program_options, (std::set<std::string>{"--help", "--portable", "--rom"}));
    ASSERT_FALSE(f.tree.top.count("build")) << "the build's output is not the tree's";
    for (const doc_case& c : doc_cases) {
        doc_names::checker check{f.tree, "README.md", {}, {}, {}, {}};
        check.check_document(std::string("Text.\n\n") + c.text + "\n");
        if (!c.finding) {
            EXPECT_TRUE(check.findings.empty()) << c.text << finding_lines(check.findings);
            continue;
        }
        ASSERT_EQ(check.findings.size(), 1u) << c.text << finding_lines(check.findings);
        EXPECT_NE(check.findings[0].find(c.finding), std::string::npos) << c.text << finding_lines(check.findings);
        EXPECT_EQ(check.findings[0].rfind("README.md:", 0), 0u) << "a finding says where: " << check.findings[0];
    }
}

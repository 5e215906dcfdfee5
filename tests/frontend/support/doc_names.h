// The names the README and the pages of docs/ give, held to the tree and to the
// program, so that the text cannot drift from what it describes.
//
// What is read: the text between backticks (also across a line break), the lines
// of code blocks (indented by four spaces, or fenced) without their shell comments,
// and the targets of links. Each is split into words. The rules:
//   - A command of the project is a word ending in ".sh" that names a file of the
//     tree, or a path whose last part is "vashmere" (the program). A script must
//     exist and be executable. Any other first word (ctest, cmake, git) is another
//     program's command; "&&", "|" and ";" start a new command.
//   - An option (--name) after a command of the project is one that command takes:
//     the program's are those its --help prints (and --help); a script's are the "--name)"
//     labels of its case statement, the add_argument("--name" of the Python files
//     in the folder of its name (scripts/measure_sound/ for measure_sound.sh, with
//     argparse's own --help), and the program's where it runs the program with its
//     arguments (an exec line with "$@" naming vashmere or $program). An option
//     after another program's command is not checked. An option that begins its
//     text belongs to the program or to a script named in the same section.
//   - A path must exist when its first part is an entry of the tree's top folder
//     (scripts/, tests/, docs/, README.md, .ci/...); a trailing "/" asks for a folder.
//     A part in angle brackets (<folder>) or holding a "*" is a pattern that some
//     entry must match. The build's output (build/..., build-*/...) is not the
//     tree's (a fresh clone has none, a built one some) and is not checked, nor is
//     a path outside it (~/..., /..., $VAR/...) or one of the data folder's
//     (settings.ini, states/..., screenshots/). A bare name with a source file's
//     ending (.sh .py .c .cpp .h .cmake .supp .fault .md) must be the name of a
//     file of the tree. A link's target must exist, from the document's own
//     folder, and its #anchor be one of that document's headings.
//   - A variable, "-DNAME=..." or a name in capitals with an underscore
//     (VASHMERE_PROGRAM=..., FAULT_TIMEOUT), a name in small letters with an
//     underscore (a target, a test, a counter: m68000_bench, include_layers) and the
//     value of --target must each be a word of the tree's files (not of the
//     documents, nor of the faults/ folders, which hold code as it must not be); a
//     test label after -L or -LE a word of its build files (CMakeLists.txt, *.cmake).
//     The value of -R (a pattern of test names) is not checked.
#pragma once
#include <fnmatch.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace doc_names {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// What the documents are held to.
struct tree_facts {
    fs::path root;
    std::set<std::string> top;              // the top folder's entries, the build's output left out
    std::set<std::string> file_names;       // the name of every file
    std::set<std::string> words;            // every word of the files but the documents and the faults
    std::set<std::string> build_words;      // every word of CMakeLists.txt and *.cmake
    std::set<std::string> program_options;  // what the program's --help prints
};

inline bool is_build_output(const std::string& first) { return first == "build" || first.rfind("build-", 0) == 0; }

inline void add_words(const std::string& text, std::set<std::string>& to) {
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && !(std::isalnum(uint8_t(text[i])) || text[i] == '_')) i++;
        size_t j = i;
        while (j < text.size() && (std::isalnum(uint8_t(text[j])) || text[j] == '_')) j++;
        if (j > i) to.insert(text.substr(i, j - i));
        // -DNAME=...: the build variable NAME.
        if (j > i + 2 && i > 0 && text[i - 1] == '-' && text[i] == 'D' && std::isupper(uint8_t(text[i + 1])))
            to.insert(text.substr(i + 1, j - i - 1));
        i = j;
    }
}

// Every file below root but the version control's and the build's output.
inline tree_facts facts_of(const fs::path& root, const std::string& help_text) {
    tree_facts t;
    t.root = root;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(root, ec)) {
        const std::string name = e.path().filename().string();
        if (name != ".git" && !is_build_output(name)) t.top.insert(name);
    }
    for (const std::string& name : t.top) {
        const fs::path p = root / name;
        std::vector<fs::path> files;
        if (fs::is_directory(p, ec)) {
            // A folder that cannot be read is passed over, and so is an entry that
            // cannot be looked at (a link to nowhere): the walk goes on past them.
            for (auto it = fs::recursive_directory_iterator(p, fs::directory_options::skip_permission_denied, ec);
                 !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
                std::error_code kind;
                if (it->is_regular_file(kind)) files.push_back(it->path());
            }
        } else if (fs::is_regular_file(p, ec)) {
            files.push_back(p);
        }
        for (const fs::path& f : files) {
            t.file_names.insert(f.filename().string());
            const std::string rel = fs::relative(f, root, ec).generic_string();
            if (f.extension() == ".md" || rel.find("/faults/") != std::string::npos) continue;
            if (fs::file_size(f, ec) > (1u << 20)) continue;
            const std::string text = read_file(f);
            if (text.find('\0') != std::string::npos) continue;  // not a text
            add_words(text, t.words);
            if (f.filename() == "CMakeLists.txt" || f.extension() == ".cmake") add_words(text, t.build_words);
        }
    }
    static const std::regex option(R"((^|\s)(--[a-z][a-z0-9-]*))");
    for (std::sregex_iterator m(help_text.begin(), help_text.end(), option), end; m != end; ++m)
        t.program_options.insert((*m)[2]);
    if (!t.program_options.empty()) t.program_options.insert("--help");  // what printed them
    return t;
}

// A piece of a document to check: text between backticks, a code block's line, a
// link's target.
enum class piece_kind { span, code, link };
struct piece {
    piece_kind kind;
    int line;
    int section;
    std::string text;
};

inline std::vector<piece> pieces_of(const std::string& doc) {
    std::vector<piece> out;
    std::istringstream in(doc);
    std::string line, span;
    int number = 0, section = 0, span_line = 0;
    bool in_fence = false, open = false, blank_before = true, code_before = false;
    static const std::regex link(R"(\]\(([^)\s]+)\))");
    while (std::getline(in, line)) {
        number++;
        const bool blank = line.find_first_not_of(" \t") == std::string::npos;
        if (line.rfind("```", 0) == 0) {
            in_fence = !in_fence;
            continue;
        }
        const bool code = in_fence || (line.rfind("    ", 0) == 0 && !blank && (blank_before || code_before));
        if (code) {
            // A shell comment is prose.
            size_t hash = line.find(" #");
            if (line.find_first_not_of(' ') != std::string::npos && line[line.find_first_not_of(' ')] == '#') hash = 0;
            out.push_back({piece_kind::code, number, section, line.substr(0, hash)});
        } else {
            if (line.rfind("#", 0) == 0) section++;
            if (blank) open = false;  // a span never runs past its paragraph
            for (char c : line) {
                if (c == '`') {
                    if (open) out.push_back({piece_kind::span, span_line, section, span});
                    open = !open;
                    span.clear();
                    span_line = number;
                } else if (open) {
                    span += c;
                }
            }
            if (open) span += ' ';
            for (std::sregex_iterator m(line.begin(), line.end(), link), end; m != end; ++m)
                out.push_back({piece_kind::link, number, section, (*m)[1]});
        }
        blank_before = blank;
        code_before = code;
    }
    return out;
}

// A name with its <placeholders> as the "*" of a shell pattern.
inline std::string glob_of(const std::string& name) {
    static const std::regex placeholder("<[^>]*>");
    return std::regex_replace(name, placeholder, "*");
}

inline bool has_glob(const std::string& part) {
    return part.find('*') != std::string::npos || part.find('<') != std::string::npos;
}

// The entries of a folder that a part of a path names (a pattern's every match).
inline std::vector<fs::path> matches(const fs::path& folder, const std::string& part) {
    std::error_code ec;
    if (!has_glob(part)) {
        const fs::path p = folder / part;
        return fs::exists(fs::symlink_status(p, ec)) ? std::vector<fs::path>{p} : std::vector<fs::path>{};
    }
    const std::string pattern = glob_of(part);
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (fnmatch(pattern.c_str(), e.path().filename().c_str(), 0) == 0) out.push_back(e.path());
    return out;
}

// Whether a path of the tree (its parts below the root) exists; a folder where
// it ends in "/".
inline bool tree_has(const fs::path& root, const std::string& path) {
    std::vector<std::string> parts;
    std::stringstream s(path);
    for (std::string part; std::getline(s, part, '/');)
        if (!part.empty() && part != ".") parts.push_back(part);
    const bool folder = !path.empty() && path.back() == '/';
    std::vector<fs::path> at = {root};
    for (const std::string& part : parts) {
        std::vector<fs::path> next;
        for (const fs::path& f : at)
            for (const fs::path& m : matches(f, part)) next.push_back(m);
        at = next;
    }
    std::error_code ec;
    for (const fs::path& p : at)
        if (!folder || fs::is_directory(p, ec)) return true;
    return false;
}

// The options a script of the tree takes.
inline std::set<std::string> script_options(const tree_facts& t, const std::string& script) {
    std::set<std::string> out;
    const std::string text = read_file(t.root / script);
    static const std::regex label(R"((^|[\s|(])(--[a-z0-9][a-z0-9-]*)(\|[^)\s]*)?\))");
    static const std::regex runs_program(R"(exec .*"\$@")");
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        for (std::sregex_iterator m(line.begin(), line.end(), label), end; m != end; ++m) out.insert((*m)[2]);
        if (std::regex_search(line, runs_program) &&
            (line.find("vashmere") != std::string::npos || line.find("$program") != std::string::npos))
            out.insert(t.program_options.begin(), t.program_options.end());
    }
    const fs::path folder = t.root / fs::path(script).replace_extension("");
    static const std::regex argument(R"re(add_argument\(\s*"(--[a-z0-9][a-z0-9-]*)")re");
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        if (e.path().extension() != ".py") continue;
        const std::string py = read_file(e.path());
        for (std::sregex_iterator m(py.begin(), py.end(), argument), end; m != end; ++m) out.insert((*m)[1]);
        if (py.find("argparse") != std::string::npos) out.insert("--help");
    }
    return out;
}

inline std::string trimmed(std::string w) {
    while (!w.empty() && (w[0] == '(' || w[0] == '[' || w[0] == '"' || w[0] == '\'')) w.erase(0, 1);
    while (!w.empty() && std::string("])},;:\"'").find(w.back()) != std::string::npos) w.pop_back();
    while (w.size() >= 3 && w.compare(w.size() - 3, 3, "...") == 0) w.resize(w.size() - 3);
    return w;
}

inline bool source_ending(const std::string& name) {
    static const char* const endings[] = {".sh", ".py", ".c", ".cpp", ".h", ".cmake", ".supp", ".fault", ".md"};
    for (const char* e : endings) {
        const std::string end = e;
        if (name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0) return true;
    }
    return false;
}

inline bool is_script(const tree_facts& t, const std::string& w) {
    if (w.size() < 4 || w.compare(w.size() - 3, 3, ".sh") != 0 || w.find('/') == std::string::npos) return false;
    return t.top.count(w.substr(0, w.find('/'))) != 0;
}

inline bool is_program(const std::string& w) {
    const size_t slash = w.rfind('/');
    return (slash == std::string::npos ? w : w.substr(slash + 1)) == "vashmere";
}

// The anchors of a document's headings, as links name them: the heading in small
// letters, spaces as "-", nothing but letters, digits, "-" and "_" kept.
inline std::set<std::string> anchors_of(const std::string& doc) {
    std::set<std::string> out;
    std::istringstream in(doc);
    bool in_fence = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("```", 0) == 0) in_fence = !in_fence;
        if (in_fence || line.rfind("#", 0) != 0) continue;
        std::string anchor;
        for (char c : line.substr(line.find_first_not_of('#'))) {
            if (std::isalnum(uint8_t(c)) || c == '-' || c == '_') anchor += char(std::tolower(uint8_t(c)));
            else if (c == ' ' && !anchor.empty()) anchor += '-';
        }
        out.insert(anchor);
    }
    return out;
}

struct checker {
    const tree_facts& t;
    std::string doc;   // its path below the root
    std::string text;  // and its text
    std::vector<std::string> findings;
    std::map<std::string, std::set<std::string>> options_of;  // of the scripts seen
    std::set<std::string> checked;                            // "kind name" of every name held

    const std::set<std::string>& options(const std::string& script) {
        auto it = options_of.find(script);
        if (it == options_of.end()) it = options_of.emplace(script, script_options(t, script)).first;
        return it->second;
    }
    void fault(int line, const std::string& what) { findings.push_back(doc + ":" + std::to_string(line) + ": " + what); }

    void check_link(int line, std::string target) {
        if (target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0) return;
        const size_t hash = target.find('#');
        const std::string anchor = hash == std::string::npos ? "" : target.substr(hash + 1);
        const std::string file = target.substr(0, hash);
        checked.insert("link " + target);
        std::error_code ec;
        const fs::path p = (t.root / doc).parent_path() / file;
        if (!file.empty() && !fs::exists(p, ec)) return fault(line, "the link " + target + " leads nowhere");
        if (!anchor.empty() && !anchors_of(file.empty() ? text : read_file(p)).count(anchor))
            fault(line, "the link " + target + " leads to no heading");
    }

    void check_path(int line, std::string w) {
        if (w.rfind("./", 0) == 0) w.erase(0, 2);
        if (w.empty() || w[0] == '~' || w[0] == '/' || w[0] == '$' || w.find("://") != std::string::npos) return;
        const std::string first = w.substr(0, w.find('/'));
        if (w.find('/') == std::string::npos) {
            if (!source_ending(w)) return;
            checked.insert("file " + w);
            const std::string pattern = glob_of(w);
            for (const std::string& f : t.file_names)
                if (fnmatch(pattern.c_str(), f.c_str(), 0) == 0) return;
            fault(line, "no file of the tree is named " + w);
            return;
        }
        if (is_build_output(first) || !t.top.count(first)) return;
        checked.insert("path " + w);
        if (!tree_has(t.root, w)) fault(line, w + " is not in the tree");
    }

    void check_word(int line, const std::string& w, const std::set<std::string>& in, const char* what) {
        checked.insert(std::string(what) + " " + w);
        if (!in.count(w)) fault(line, "the " + std::string(what) + " " + w + " is in no file of the tree");
    }

    // A word that is not an option: a path, a variable, a name.
    void check_plain(int line, std::string w) {
        static const std::regex capitals("[A-Z][A-Z0-9]*_[A-Z0-9_]*");
        static const std::regex small_letters("[a-z][a-z0-9]*_[a-z0-9_]*");
        static const std::regex variable(R"(\$\{?([A-Z][A-Z0-9_]*).*)");
        std::smatch m;
        if (w.rfind("-D", 0) == 0) w.erase(0, 2);
        const size_t equals = w.find('=');
        if (equals != std::string::npos && equals > 0 && std::regex_match(w.substr(0, equals), capitals)) {
            check_word(line, w.substr(0, equals), t.words, "variable");
            w.erase(0, equals + 1);
        }
        if (std::regex_match(w, m, variable) && m[1].str().find('_') != std::string::npos)
            check_word(line, m[1], t.words, "variable");
        if (w.find('/') != std::string::npos || source_ending(w)) check_path(line, w);
        else if (std::regex_match(w, capitals)) check_word(line, w, t.words, "variable");
        else if (std::regex_match(w, small_letters)) check_word(line, w, t.words, "name");
    }

    void check_piece(const piece& p, const std::set<std::string>& section_scripts) {
        if (p.kind == piece_kind::link) return check_link(p.line, p.text);
        std::istringstream in(p.text);
        std::vector<std::string> words;
        for (std::string w; in >> w;)
            if (!(w = trimmed(w)).empty()) words.push_back(w);
        enum class owner { none, program, script, other, alone } cmd = owner::none;
        std::string script;
        for (size_t i = 0; i < words.size(); i++) {
            const std::string& w = words[i];
            const std::string next = i + 1 < words.size() ? words[i + 1] : "";
            if (w == "&&" || w == "||" || w == "|" || w == ";") {
                cmd = owner::none;
                continue;
            }
            const bool starts = cmd == owner::none;
            if (starts && w[0] != '-' && w.find('=') != std::string::npos) {
                check_plain(p.line, w);  // NAME=value before the command
                continue;
            }
            if (w.size() > 2 && w.rfind("-D", 0) == 0 && std::isupper(uint8_t(w[2]))) {
                check_plain(p.line, w);  // a build variable
                continue;
            }
            if (w == "-L" || w == "-LE") {
                if (!next.empty()) check_word(p.line, next, t.build_words, "label");
                i++;
                continue;
            }
            if (w == "-R") {  // a pattern of test names
                i++;
                continue;
            }
            if (w == "--target") {
                if (!next.empty()) check_word(p.line, next, t.words, "target");
                i++;
                continue;
            }
            if (w.rfind("--", 0) == 0 && w.size() > 2 && std::isalpha(uint8_t(w[2]))) {
                const std::string option = w.substr(0, w.find('='));
                if (starts) cmd = owner::alone;
                if (cmd != owner::other) checked.insert("option " + option);
                if (cmd == owner::program && !t.program_options.count(option))
                    fault(p.line, option + " is not an option of the program (its --help)");
                if (cmd == owner::script && !options(script).count(option))
                    fault(p.line, option + " is not an option of " + script);
                if (cmd == owner::alone) {
                    bool known = t.program_options.count(option) != 0;
                    for (const std::string& s : section_scripts) known = known || options(s).count(option);
                    if (!known) fault(p.line, option + " is an option of neither the program nor a script of its section");
                }
                continue;
            }
            if (starts) {
                if (is_script(t, w)) {
                    cmd = owner::script;
                    script = w;
                    checked.insert("command " + w);
                    std::error_code ec;
                    const auto status = fs::status(t.root / w, ec);
                    if (ec || !fs::is_regular_file(status)) {
                        fault(p.line, "the command " + w + " is not in the tree");
                        continue;
                    }
                    if ((status.permissions() & fs::perms::owner_exec) == fs::perms::none)
                        fault(p.line, "the command " + w + " cannot be run (it is not executable)");
                    continue;
                }
                cmd = is_program(w) ? owner::program : owner::other;
            }
            if (w[0] != '-') check_plain(p.line, w);
        }
    }

    void check_document(const std::string& document) {
        text = document;
        const std::vector<piece> pieces = pieces_of(text);
        std::map<int, std::set<std::string>> scripts_of_section;
        for (const piece& p : pieces) {
            if (p.kind == piece_kind::link) continue;
            std::istringstream in(p.text);
            for (std::string w; in >> w;)
                if (is_script(t, w = trimmed(w))) scripts_of_section[p.section].insert(w);
        }
        for (const piece& p : pieces) check_piece(p, scripts_of_section[p.section]);
    }
};

}  // namespace doc_names

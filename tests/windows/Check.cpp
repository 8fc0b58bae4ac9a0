/*
 * Collects test cases while static objects are built, then runs them one after another and turns
 * exceptions into results. Registrar objects fill one shared list and RunAll walks it, while Fail
 * and Row work on the failure count and row name of the running case. That state is plain
 * unguarded globals, so checks belong on the thread that called RunAll.
 */
#include "Check.h"

#include <cstdio>
#include <exception>
#include <utility>
#include <vector>

namespace check {
namespace {

struct Case
{
    const char *name;
    CaseFunction function;
};

struct SkipCase
{
    std::string reason;
};

std::vector<Case> &cases()
{
    // Built on first use, so a Registrar in another source file can add to it whatever the order
    // of static initialisation.
    static std::vector<Case> all;
    return all;
}

std::string currentRow;
int failuresInCase = 0;

} // namespace

Registrar::Registrar(const char *name, CaseFunction function)
{
    cases().push_back({name, function});
}

void Skip(const std::string &reason)
{
    throw SkipCase{reason};
}

void Fail(const char *file, int line, const std::string &what)
{
    ++failuresInCase;
    std::fprintf(stderr, "  FAIL %s:%d%s%s: %s\n", file, line, currentRow.empty() ? "" : " row ", currentRow.c_str(),
                 what.c_str());
}

// Keeps the outer row's name, so nested rows restore it as they end.
Row::Row(std::string name)
    : m_previous(std::exchange(currentRow, std::move(name)))
{
}

Row::~Row()
{
    currentRow = std::move(m_previous);
}

int RunAll(const std::string &filter)
{
    int passed = 0, failed = 0, skipped = 0;
    for (const Case &c : cases()) {
        if (!filter.empty() && std::string(c.name).find(filter) == std::string::npos)
            continue;
        failuresInCase = 0;
        currentRow.clear();
        const char *outcome = "PASS";
        std::string note;
        try {
            c.function();
        } catch (const SkipCase &skip) {
            outcome = "SKIP";
            note = skip.reason;
        } catch (const std::exception &error) {
            Fail(c.name, 0, std::string("unexpected exception: ") + error.what());
        } catch (...) {
            Fail(c.name, 0, "unexpected exception");
        }
        // A failure recorded before a Skip wins: the case counts as failed.
        if (failuresInCase > 0)
            outcome = "FAIL";
        std::fprintf(stderr, "%s %s%s%s\n", outcome, c.name, note.empty() ? "" : ": ", note.c_str());
        if (failuresInCase > 0)
            ++failed;
        else if (note.empty())
            ++passed;
        else
            ++skipped;
    }
    std::fprintf(stderr, "Totals: %d passed, %d failed, %d skipped\n", passed, failed, skipped);
    // A filter that matches nothing gives 1, so a mistyped name does not pass for success.
    return failed == 0 && passed + skipped > 0 ? 0 : 1;
}

} // namespace check

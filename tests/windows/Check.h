// A small test harness without Qt for the Windows backend: cases register
// themselves by name, checks record failures and carry on, a case can be
// skipped with a reason. Rows of a table of cases name themselves through
// a Row scope, so a failure says which row failed.
#pragma once

#include <functional>
#include <sstream>
#include <string>

namespace check {

using CaseFunction = void (*)();

struct Registrar
{
    Registrar(const char *name, CaseFunction function);
};

// Marks the running case as skipped and leaves it.
[[noreturn]] void Skip(const std::string &reason);

void Fail(const char *file, int line, const std::string &what);

// Names the table row being checked until the scope ends.
class Row
{
public:
    explicit Row(std::string name);
    ~Row();
    Row(const Row &) = delete;
    Row &operator=(const Row &) = delete;

private:
    std::string m_previous;
};

template <typename T>
std::string Show(const T &value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

// Runs the cases whose name contains filter (all when empty); 0 when none failed.
int RunAll(const std::string &filter);

} // namespace check

#define TEST_CASE(name)                                                                                                \
    static void name();                                                                                                \
    static const check::Registrar name##_registrar(#name, name);                                                       \
    static void name()

#define CHECK(condition)                                                                                               \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            check::Fail(__FILE__, __LINE__, #condition);                                                               \
    } while (false)

#define CHECK_EQ(actual, expected)                                                                                     \
    do {                                                                                                               \
        const auto &check_a = (actual);                                                                                \
        const auto &check_e = (expected);                                                                              \
        if (!(check_a == check_e))                                                                                     \
            check::Fail(__FILE__, __LINE__,                                                                            \
                        std::string(#actual " == " #expected ": got ") + check::Show(check_a) + ", expected "          \
                            + check::Show(check_e));                                                                   \
    } while (false)

// The statement throws an exception of the given type.
#define CHECK_THROWS(statement, type)                                                                                  \
    do {                                                                                                               \
        bool check_thrown = false;                                                                                     \
        try {                                                                                                          \
            statement;                                                                                                 \
        } catch (const type &) {                                                                                       \
            check_thrown = true;                                                                                       \
        } catch (...) {                                                                                                \
        }                                                                                                              \
        if (!check_thrown)                                                                                             \
            check::Fail(__FILE__, __LINE__, #statement " does not throw " #type);                                      \
    } while (false)

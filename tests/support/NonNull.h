#ifndef PARVEL_TEST_NONNULL_H
#define PARVEL_TEST_NONNULL_H

#include <gtest/gtest.h>

#include <exception>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

// Pointers that the code under test hands back are checked before a test
// goes through them, so that a fault shows as a test failure, not a crash.
// In a test body, ASSERT_NE(p, nullptr) does it for one pointer,
// ASSERT_TRUE(noneNull({p, q})) for several and ASSERT_TRUE(noneNull(v)) for
// a vector. Where a fatal assertion cannot stand (in a function that returns
// a value, or inside an expression), NOT_NULL(p) yields p, or records a
// failure at its own line and ends the test with a NullPointerInTest, which
// gtest reports.

// Not a std::runtime_error, so that a test catching those does not take it
// for the error it expects.
class NullPointerInTest : public std::exception {
public:
    explicit NullPointerInTest(std::string what) : what_(std::move(what)) {}
    const char* what() const noexcept override { return what_.c_str(); }

private:
    std::string what_;
};

// Whether no pointer of the range is null; names the first null one by its
// index.
template <class Pointers>
::testing::AssertionResult noneNull(const Pointers& pointers)
{
    size_t index = 0;
    for (const auto* pointer : pointers) {
        if (pointer == nullptr)
            return ::testing::AssertionFailure() << "pointer [" << index << "] is null";
        ++index;
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult noneNull(std::initializer_list<const void*> pointers)
{
    return noneNull<std::initializer_list<const void*>>(pointers);
}

// The pointer, or a failure at the file and line that names what is null.
template <class T>
T* nonNullAt(T* pointer, const std::string& what, const char* file, int line)
{
    if (pointer == nullptr) {
        ADD_FAILURE_AT(file, line) << what << " is null";
        throw NullPointerInTest(what + " is null");
    }
    return pointer;
}

template <class T, class Deleter>
std::unique_ptr<T, Deleter> nonNullAt(std::unique_ptr<T, Deleter> pointer, const std::string& what, const char* file,
                                      int line)
{
    nonNullAt(pointer.get(), what, file, line);
    return pointer;
}

#define NOT_NULL(pointer) nonNullAt((pointer), #pointer, __FILE__, __LINE__)

#endif

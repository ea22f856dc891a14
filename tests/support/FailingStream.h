#ifndef PARVEL_TEST_FAILINGSTREAM_H
#define PARVEL_TEST_FAILINGSTREAM_H

#include <ios>
#include <streambuf>
#include <string>
#include <utility>

// A stream buffer whose reads fail after the given text, as on a failing
// disk: an istream over it reads the text and then turns bad.
class FailingAfter : public std::streambuf {
public:
    explicit FailingAfter(std::string text_) : text(std::move(text_)) {}

protected:
    int_type underflow() override
    {
        if (given || text.empty())
            throw std::ios_base::failure("read error");
        given = true;
        setg(&text[0], &text[0], &text[0] + text.size());
        return traits_type::to_int_type(text[0]);
    }

private:
    std::string text;
    bool given = false;
};

#endif

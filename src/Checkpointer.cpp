/*
 * Records the steps of a run in a text file and flushes each record, so that an interrupted
 * process leaves the finished ones behind. startCheckpointing only tests that the file can be
 * opened; the first save call after it opens and empties the file through openFile. Save calls
 * made before any start do nothing.
 */
#include "Checkpointer.h"

#include <cctype>
#include <iostream>

void Checkpointer::openFile()
{
    if (!openPending)
        return;
    out.open(fileName, std::ios::out | std::ios::trunc);
    openPending = false;
}

void Checkpointer::saveVector(char tag, const std::vector<int>& values)
{
    if (!active)
        return;
    openFile();
    out << tag;
    for (int v : values)
        out << (v == 1 ? '1' : '0');
    out << '\n';
    out.flush();
}

void Checkpointer::startCheckpointing(const std::string& fileName_)
{
    out.close();
    fileName = fileName_;
    active = true;
    // Appending creates the file without emptying it. When that fails the
    // stream stays closed and every record is dropped.
    openPending = std::ofstream(fileName, std::ios::app).is_open();
    if (!openPending)
        std::cerr << "Warning: cannot open the checkpoint file " << fileName
                  << "; the run goes on without checkpoints" << std::endl;
    std::cout << "checkpointing to " << fileName << std::endl;
}

void Checkpointer::saveResize(const std::string& inputName, int width)
{
    if (!active)
        return;
    openFile();
    out << 'r' << inputName << ':' << width << '\n';
    out.flush();
}

bool Checkpointer::parseResize(const std::string& body, std::string& inputName, int& width)
{
    size_t colon = body.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == body.size())
        return false;
    width = 0;
    for (size_t i = colon + 1; i < body.size(); ++i) {
        // The limit is tested before the multiplication, so width reaches at most 100000000 * 10 +
        // 9 = 1000000009, which fits a 32-bit int. The body "a:b:16" gives the name "a:b" and a
        // width that goes 1, 16.
        if (!std::isdigit((unsigned char)body[i]) || width > 100000000)
            return false;
        width = width * 10 + (body[i] - '0');
    }
    inputName = body.substr(0, colon);
    return true;
}

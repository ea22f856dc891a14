/*
 * Runs the scanner over short texts and compares the tokens, written out as strings with their
 * values, and the text the scanner prints meanwhile. scanAll() loads the input and calls
 * scanNextToken() until T_eof, and describe() turns each token into text before the next call
 * overwrites yylval. tokensOf() is the short form for tests that care about neither the end token
 * nor the output. Position comments yield no token and are checked through gSourceContext, and
 * errors that end the process run as death tests.
 */
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CaptureStreams.h"
#include "InputFixture.h"
#include "InputParser.tab.hpp"
#include "NonNull.h"

namespace {

using inputfix::InputTest;

// The named tokens in code order, from 258.
const char* const kTokenNames[] = {
    "T_dbl", "T_int", "T_bool", "T_ident", "T_OutIdent", "T_NativeCode", "T_string", "T_true", "T_false",
    "T_vartype", "T_twoS", "T_ppls", "T_mmns", "T_eq", "T_neq", "T_and", "T_or", "T_For", "T_ge", "T_le",
    "T_Table", "T_Pipeline", "T_SplitJoin", "T_Filter", "T_Native", "T_NativeMethod", "T_Work", "T_Parvels",
    "T_OutRate", "T_new", "T_InRate", "T_add", "T_Init", "T_setSplitter", "T_setJoiner", "T_assert", "T_eof"};

// Echoed characters and the end-of-input line share one stream, so out also shows the order in
// which they were written.
struct Scan {
    std::vector<std::string> tokens;  // "T_int 7", "'+'", "T_ident x", ...
    std::string out;                  // standard output while scanning
};

class ScannerTest : public InputTest {
protected:
    // Every token up to and including T_eof, with its value.
    Scan scanAll(const std::string& text)
    {
        useInput(text);
        Scan scan;
        CaptureStream out(std::cout);
        // T_eof is stored before the loop ends, so a test can see that it came last and once.
        for (;;) {
            int token = scanNextToken();
            scan.tokens.push_back(describe(token));
            if (token == T_eof)
                break;
        }
        scan.out = out.text();
        return scan;
    }

    static std::string describe(int token)
    {
        // Codes below 256 are the character itself. Named tokens start at 258 because Bison
        // reserves 256 and 257, and the lookup below requires a code from 258 to 294: T_int, 259,
        // gives index 1.
        if (token < 256)
            return std::string("'") + char(token) + "'";
        std::ostringstream text;
        text << kTokenNames[token - 258];
        switch (token) {
        case T_int:
        case T_vartype: text << ' ' << yylval.intVal; break;
        case T_dbl: text << ' ' << yylval.dblVal; break;
        case T_ident:
        case T_OutIdent:
        case T_NativeCode:
        case T_string:
            // The scanner hands over a heap string that the receiver owns. It is copied into the
            // text first and then deleted, so a token must not be described twice.
            text << ' ' << *NOT_NULL(yylval.strVal);
            delete yylval.strVal;
            break;
        default: break;
        }
        return text.str();
    }

    std::vector<std::string> tokensOf(const std::string& text)
    {
        std::vector<std::string> tokens = scanAll(text).tokens;
        tokens.pop_back();  // T_eof
        return tokens;
    }
};

using Tokens = std::vector<std::string>;

// Pins the first, the last and two inner codes, because describe() finds a name by its distance
// from 258: 285 - 258 = 27 is the entry "T_Parvels".
TEST_F(ScannerTest, NamedTokensHaveTheirCodes)
{
    EXPECT_EQ(T_dbl, 258);
    EXPECT_EQ(T_ident, 261);
    EXPECT_EQ(T_Parvels, 285);
    EXPECT_EQ(T_eof, 294);
}

TEST_F(ScannerTest, EveryTokenClass)
{
    // An exponent needs a decimal point before it, a capital E and a sign, so "4.5e3", "4.5E3" and
    // "1E+5" all break into pieces. A number must also start with a digit, which makes ".5" two
    // tokens. OUTPUT_ with digits alone is a T_OutIdent, but in OUTPUT_1a the longer identifier
    // wins. A leading zero does not mean octal, and null reads as the integer 0.
    struct Case { std::string text; Tokens tokens; } cases[] = {
        {"int bit integer bits", {"T_vartype 0", "T_vartype 2", "T_ident integer", "T_ident bits"}},
        {"x _y9 #abc # A_b", {"T_ident x", "T_ident _y9", "T_ident #abc", "T_ident #", "T_ident A_b"}},
        {"OUTPUT_12 OUTPUT_ OUTPUT_1a OUTPUT_007",
         {"T_OutIdent OUTPUT_12", "T_ident OUTPUT_", "T_ident OUTPUT_1a", "T_OutIdent OUTPUT_007"}},
        {"0 007 null 42", {"T_int 0", "T_int 7", "T_int 0", "T_int 42"}},
        {"1.5 2. 3.25E+2 4.5E-1", {"T_dbl 1.5", "T_dbl 2", "T_dbl 325", "T_dbl 0.45"}},
        {"4.5e3 4.5E3 1E+5 .5",
         {"T_dbl 4.5", "T_ident e3", "T_dbl 4.5", "T_ident E3", "T_int 1", "T_ident E", "'+'", "T_int 5", "'.'",
          "T_int 5"}},
        {"\"a b\" \"\"", {"T_string a b", "T_string "}},
        {"###NATIVE_CODE_BEGIN x ###NATIVE_CODE_END", {"T_NativeCode  x "}},
        {"++ -- == != && || >= <= $$",
         {"T_ppls", "T_mmns", "T_eq", "T_neq", "T_and", "T_or", "T_ge", "T_le", "T_twoS"}},
        {"true false assert PARVELS Filter",
         {"T_true", "T_false", "T_assert", "T_Parvels", "T_Filter"}},
        {"for new add Pipeline SplitJoin Table NativeFilter NATIVE_METHOD INIT WORK",
         {"T_For", "T_new", "T_add", "T_Pipeline", "T_SplitJoin", "T_Table", "T_Native", "T_NativeMethod",
          "T_Init", "T_Work"}},
        {"input_RATE output_RATE setSplitter setJoiner", {"T_InRate", "T_OutRate", "T_setSplitter", "T_setJoiner"}},
        {"! $ % & ( ) * + , - . / : ; < = > ? [ ] ^ { } |",
         {"'!'", "'$'", "'%'", "'&'", "'('", "')'", "'*'", "'+'", "','", "'-'", "'.'", "'/'", "':'", "';'", "'<'",
          "'='", "'>'", "'?'", "'['", "']'", "'^'", "'{'", "'}'", "'|'"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tokensOf(c.text), c.tokens) << c.text;
}

TEST_F(ScannerTest, LongestMatchAndBoundaries)
{
    // The scanner takes the longest token at each point without looking at what the parser could
    // use. In "<h>==x" it takes ">=" first and leaves a lone '='. A keyword followed by more
    // letters, digits or '_' becomes an identifier, while a number simply stops at the first
    // letter.
    struct Case { std::string text; Tokens tokens; } cases[] = {
        {"intx int7 int_", {"T_ident intx", "T_ident int7", "T_ident int_"}},
        {"a--b", {"T_ident a", "T_mmns", "T_ident b"}},
        {"a - -b", {"T_ident a", "'-'", "'-'", "T_ident b"}},
        {"<h>==x", {"'<'", "T_ident h", "T_ge", "'='", "T_ident x"}},
        {"a===b", {"T_ident a", "T_eq", "'='", "T_ident b"}},
        {"x$$$y", {"T_ident x", "T_twoS", "'$'", "T_ident y"}},
        {"12ab", {"T_int 12", "T_ident ab"}},
        {"3E+2", {"T_int 3", "T_ident E", "'+'", "T_int 2"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tokensOf(c.text), c.tokens) << c.text;
}

// A "0x" literal reads as its hexadecimal value (the decimal reading would
// give 0); literals too large for an int saturate.
TEST_F(ScannerTest, HexLiteralsAndSaturation)
{
    // Just the digits 0 to 9 may follow "0x", so "0x1f" is 1 and then the name f, and 0x7fffffff
    // is 7 and a name. 0x12 is 1 * 16 + 2 = 18. 0x80000000 is one more than the largest int and so
    // becomes 2147483647.
    struct Case { std::string text; Tokens tokens; } cases[] = {
        {"0x12", {"T_int 18"}},
        {"0x10 0x0", {"T_int 16", "T_int 0"}},
        {"0x1f", {"T_int 1", "T_ident f"}},
        {"0xg 0x", {"T_int 0", "T_ident xg", "T_int 0", "T_ident x"}},
        {"2147483647 2147483648 99999999999999999999", {"T_int 2147483647", "T_int 2147483647", "T_int 2147483647"}},
        {"0x7fffffff 0x80000000 0x999999999", {"T_int 7", "T_ident fffffff", "T_int 2147483647", "T_int 2147483647"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tokensOf(c.text), c.tokens) << c.text;
}

TEST_F(ScannerTest, NativeCodeWithHashIsScannedPieceByPiece)
{
    // A native block may not contain '#'. With one inside, the whole pattern fails and the markers
    // fall apart into identifiers, which may begin with '#' but not contain it later.
    EXPECT_EQ(tokensOf("###NATIVE_CODE_BEGIN a#b ###NATIVE_CODE_END"),
              (Tokens{"T_ident #", "T_ident #", "T_ident #NATIVE_CODE_BEGIN", "T_ident a", "T_ident #b", "T_ident #",
                      "T_ident #", "T_ident #NATIVE_CODE_END"}));
    // The block may span lines and ends at the first end marker. The second marker is then scanned
    // as ordinary text.
    EXPECT_EQ(tokensOf("###NATIVE_CODE_BEGIN 1\n2 ###NATIVE_CODE_END ###NATIVE_CODE_END"),
              (Tokens{"T_NativeCode  1\n2 ", "T_ident #", "T_ident #", "T_ident #NATIVE_CODE_END"}));
}

TEST_F(ScannerTest, UnrecognisedCharactersAreEchoed)
{
    // The NUL is added as a separate character because a string literal converted to std::string
    // would stop at it. The '\r' comes last, before 'b', so it is not part of a line ending and is
    // echoed like the rest.
    const std::string odd = std::string("@~\\'`\x01\x7f\xff\f") + '\0' + "\r";
    Scan scan = scanAll("a" + odd + "b");
    EXPECT_EQ(scan.tokens, (Tokens{"T_ident a", "T_ident b", "T_eof"}));
    EXPECT_EQ(scan.out, odd + "End of File\n");
}

TEST_F(ScannerTest, UnclosedQuoteIsEchoedAndScanningGoesOn)
{
    // A string may not cross a line end, so the first quote is echoed alone and the words after it
    // become names. The quote at the end has no partner left either, which gives the second one in
    // the output.
    Scan scan = scanAll("\"ab c\nd\"");
    EXPECT_EQ(scan.tokens, (Tokens{"T_ident ab", "T_ident c", "T_ident d", "T_eof"}));
    EXPECT_EQ(scan.out, "\"\"End of File\n");
}

// Comments, strings and native code take every byte but their terminators.
TEST_F(ScannerTest, NulBytesInsideTokens)
{
    // The NUL in the comment stands before the colon, so the colon must still be found beyond it
    // for the context to be set.
    std::string text = std::string("\"a") + '\0' + "b\" // c" + '\0' + ": d\nx";
    Scan scan = scanAll(text);
    EXPECT_EQ(scan.tokens, (Tokens{std::string("T_string a") + '\0' + "b", "T_ident x", "T_eof"}));
    EXPECT_EQ(gSourceContext, std::string("// c") + '\0' + ": d");
}

TEST_F(ScannerTest, PositionCommentsSetTheSourceContext)
{
    // A comment without a colon leaves the earlier context in place, both before any position
    // comment and after one. The stored text keeps the slashes but not the newline.
    gSourceContext = "before";
    EXPECT_EQ(tokensOf("// no colon here\nx"), (Tokens{"T_ident x"}));
    EXPECT_EQ(gSourceContext, "before");
    EXPECT_EQ(tokensOf("a // file.sk:12\n// plain\nb"), (Tokens{"T_ident a", "T_ident b"}));
    EXPECT_EQ(gSourceContext, "// file.sk:12");
    // A comment at the very end of the input, without a newline.
    EXPECT_EQ(tokensOf("//:"), Tokens{});
    EXPECT_EQ(gSourceContext, "//:");
}

TEST_F(ScannerTest, EndOfInputIsReportedEachTimeItIsAskedFor)
{
    Scan scan = scanAll("");
    EXPECT_EQ(scan.tokens, (Tokens{"T_eof"}));
    EXPECT_EQ(scan.out, "End of File\n");
    // Asking again after T_eof does not fail; it returns T_eof and prints the line a second time.
    CaptureStream out(std::cout);
    EXPECT_EQ(scanNextToken(), T_eof);
    EXPECT_EQ(out.text(), "End of File\n");
}

TEST_F(ScannerTest, CarriageReturnBeforeLineFeedIsDropped)
{
    // In "c\r\r\n" the first '\r' is followed by another '\r' and is echoed, while the second
    // belongs to the line ending and vanishes. The context likewise ends without a '\r'.
    Scan scan = scanAll("a\r\nb // at: 1\r\nc\r\r\n");
    EXPECT_EQ(scan.tokens, (Tokens{"T_ident a", "T_ident b", "T_ident c", "T_eof"}));
    EXPECT_EQ(gSourceContext, "// at: 1");
    EXPECT_EQ(scan.out, "\rEnd of File\n");
}

TEST_F(ScannerTest, LexemesUpToTheLimitAreAccepted)
{
    // A run of blanks and newlines is matched as one lexeme, so skipped text counts toward the
    // limit as well. 8191 characters are the most that pass.
    std::string blanks;
    for (int i = 0; i < 8191; ++i)
        blanks += i % 100 == 99 ? '\n' : ' ';
    EXPECT_EQ(tokensOf("a" + blanks + "b"), (Tokens{"T_ident a", "T_ident b"}));
    std::string name(8191, 'x');
    EXPECT_EQ(tokensOf(name), (Tokens{"T_ident " + name}));
}

using ScannerDeathTest = ScannerTest;

TEST_F(ScannerDeathTest, LexemeOfTheLimitEndsTheProcess)
{
    // One character more than the accepted length, tried on blanks, a name and a comment; the
    // comment is 3 + 8189 = 8192 characters long. The anchored patterns also require the message
    // to be the whole of standard error.
    std::string blanks;
    for (int i = 0; i < 8192; ++i)
        blanks += i % 100 == 99 ? '\n' : ' ';
    EXPECT_EXIT(scanAll("a" + blanks + "b"), testing::ExitedWithCode(2), "^token too large, exceeds YYLMAX\n$");
    EXPECT_EXIT(scanAll(std::string(8192, 'x')), testing::ExitedWithCode(2), "^token too large, exceeds YYLMAX\n$");
    EXPECT_EXIT(scanAll("// " + std::string(8189, ':')), testing::ExitedWithCode(2),
                "^token too large, exceeds YYLMAX\n$");
}

TEST_F(ScannerDeathTest, ReadErrorEndsTheProcess)
{
    // On POSIX systems a directory can be opened for reading but not read, which gives a stream
    // that fails at its first read. restartScanner() attaches it before the token is asked for.
    EXPECT_EXIT(
        {
            FILE* directory = std::fopen(".", "r");
            restartScanner(directory);
            scanNextToken();
        },
        testing::ExitedWithCode(2), "^input in flex scanner failed\n$");
}

}  // namespace

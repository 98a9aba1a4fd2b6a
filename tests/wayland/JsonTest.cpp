/*
 * Checks the JSON parser from the outside, through Parse and the accessors: values it must read,
 * escapes it must decode, and texts or kinds it must refuse with std::runtime_error.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tests/wayland/Json.h"

namespace {

TEST(Json, ReadsNestedValuesInOrder) {
  const TJson doc = TJson::Parse(
      R"( {"a": [1, -2.5, 3e2, 0], "b": {"c": true, "d": false, "e": null}, "f": "x"} )");
  ASSERT_EQ(doc.Kind(), TJson::TKind::Object);
  const TJson* a = doc.Find("a");
  ASSERT_TRUE(a);
  ASSERT_EQ(a->Items().size(), 4u);
  EXPECT_EQ(a->Items()[0].AsNumber(), 1);
  EXPECT_EQ(a->Items()[1].AsNumber(), -2.5);
  EXPECT_EQ(a->Items()[2].AsNumber(), 300);
  EXPECT_EQ(a->Items()[3].AsNumber(), 0);
  const TJson* b = doc.Find("b");
  ASSERT_TRUE(b);
  EXPECT_TRUE(b->Find("c")->AsBoolean());
  EXPECT_FALSE(b->Find("d")->AsBoolean());
  EXPECT_EQ(b->Find("e")->Kind(), TJson::TKind::Null);
  EXPECT_EQ(doc.Find("f")->AsString(), "x");
  EXPECT_EQ(doc.Find("g"), nullptr);
  // a is an array, so a lookup by key answers nullptr instead of throwing.
  EXPECT_EQ(a->Find("a"), nullptr);
  EXPECT_EQ(doc.Items().size(), 3u);
  EXPECT_TRUE(TJson::Parse("[]").Items().empty());
  EXPECT_TRUE(TJson::Parse("{ }").Items().empty());
}

TEST(Json, DecodesEscapes) {
  struct TCase {
    const char* Text;
    std::string Value;
  };
  for (const TCase& c :
       {TCase{R"("a\"b\\c\/d")", "a\"b\\c/d"}, TCase{R"("\n\t\r\b\f")", "\n\t\r\b\f"},
        TCase{R"("\u0041\u00e9\u20AC")", "A\xC3\xA9\xE2\x82\xAC"},
        TCase{R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"}, TCase{R"("Form1")", "Form1"}})
    EXPECT_EQ(TJson::Parse(c.Text).AsString(), c.Value) << c.Text;
}

TEST(Json, RefusesWhatItCannotRead) {
  // Among these are trailing commas, lone surrogates of either half, a leading zero, a raw line
  // break in a string and text after a complete value.
  for (const char* text :
       {"",        "{",           "[1,]",        "{\"a\" 1}", "{\"a\":1,}", "{a:1}",      "\"open",
        "\"\\x\"", "\"\\ud83d\"", "\"\\ude00\"", "\"\\u12\"", "01",         "-",          "1.",
        "1e",      "tru",         "nul",         "[1] [2]",   "\"a\nb\"",   "{\"a\":1} x"})
    EXPECT_THROW(TJson::Parse(text), std::runtime_error) << text;
  // The brackets balance, so only the nesting limit can refuse this text.
  EXPECT_THROW(TJson::Parse(std::string(1000, '[') + std::string(1000, ']')), std::runtime_error);
  EXPECT_THROW(TJson::Parse("1").AsString(), std::runtime_error);
  EXPECT_THROW(TJson::Parse("\"1\"").AsNumber(), std::runtime_error);
  EXPECT_THROW(TJson::Parse("1").Items(), std::runtime_error);
}

}  // namespace

#include <gtest/gtest.h>

#include <string>

#include "platform/FormReader.h"
#include "platform/Forms.h"

namespace {

// A form with one image field and one handler of each kind, read from whatever text a test
// gives it.
class TTestForm : public TForm {
 public:
  using TForm::TForm;
  std::string_view ClassName() const override { return "TTestForm"; }
  const TPublished& Published() const override {
    static const TPublished published = TPublished()
                                            .Field("Image1", &TTestForm::Image1)
                                            .Handler("Created", &TTestForm::Created)
                                            .Handler("Pressed", &TTestForm::Pressed);
    return published;
  }

  TImage* Image1 = nullptr;
  int CreatedCalls = 0;
  int PressedCalls = 0;
  void Created(TObject*) { ++CreatedCalls; }
  void Pressed(TObject*, TMouseButton, TShiftState, std::int32_t, std::int32_t) { ++PressedCalls; }
};

const char* const Good = R"(object Form9: TTestForm
  Left = -3
  Caption = 'It''s here'
  Color = 65280
  Font.Charset = 0
  Font.Style = [fsBold, fsItalic]
  Font.Name = 'Serif'
  DoubleBuffered = true
  OnCreate = Created

  object Image1: TImage
    Width = +12
    Height = 2147483647
    OnMouseDown = Pressed
  end
end
)";

TEST(FormReader, ReadsValuesOfEveryKindAndBindsByName) {
  TApplication app;
  TTestForm form(&app);
  ReadForm(Good, "good.form", form);
  EXPECT_EQ(form.Name(), "Form9");
  EXPECT_EQ(form.Left(), -3);
  EXPECT_EQ(form.Caption(), "It's here");
  EXPECT_EQ(form.Color(), static_cast<TColor>(0x00FF00));
  EXPECT_EQ(form.Font().Charset(), ANSI_CHARSET);
  EXPECT_EQ(form.Font().Style(), (TFontStyles{fsBold, fsItalic}));
  EXPECT_EQ(form.Font().Name(), "Serif");
  EXPECT_TRUE(form.DoubleBuffered());
  ASSERT_NE(form.Image1, nullptr);
  EXPECT_EQ(form.Image1->Parent(), &form);
  EXPECT_EQ(form.Image1->Width(), 12);
  EXPECT_EQ(form.Image1->Height(), 2147483647);

  ASSERT_TRUE(static_cast<bool>(form.OnCreate));
  form.OnCreate(&form);
  form.MousePressed(mbLeft, {ssLeft}, 1, 1);
  EXPECT_EQ(form.CreatedCalls, 1);
  EXPECT_EQ(form.PressedCalls, 1);
}

struct TBadCase {
  const char* Name;
  const char* Text;
  std::int32_t Line;
  const char* Message;
};

void PrintTo(const TBadCase& Case, std::ostream* Out) { *Out << Case.Name; }

class BadDescription : public testing::TestWithParam<TBadCase> {};

TEST_P(BadDescription, StopsWithAnErrorNamingItsLine) {
  const TBadCase& c = GetParam();
  TApplication app;
  TTestForm form(&app);
  try {
    ReadForm(c.Text, "bad.form", form);
    FAIL() << "no error";
  } catch (const EFormError& error) {
    EXPECT_EQ(error.Line(), c.Line) << error.what();
    const std::string message = error.what();
    EXPECT_EQ(message.rfind("bad.form:" + std::to_string(c.Line) + ": ", 0), 0u) << message;
    EXPECT_NE(message.find(c.Message), std::string::npos) << message;
  }
}

// The image every good description needs, for the cases that fail elsewhere.
#define IMAGE "  object Image1: TImage\n  end\n"

INSTANTIATE_TEST_SUITE_P(
    Cases, BadDescription,
    testing::Values(
        TBadCase{"UnknownRootClass", "object Form1: TForm2\nend\n", 1, "unknown class 'TForm2'"},
        TBadCase{"UnknownChildClass", "object F: TTestForm\n  object Image1: TButton\n  end\nend\n",
                 2, "unknown class 'TButton'"},
        TBadCase{"UnknownProperty", "object F: TTestForm\n" IMAGE "  Colour = clBlack\nend\n", 4,
                 "TTestForm has no setting 'Colour'"},
        TBadCase{"UnknownNestedProperty", "object F: TTestForm\n  Font.Size = 3\n" IMAGE "end\n", 2,
                 "no setting 'Font.Size'"},
        TBadCase{"ChildPropertyOfTheForm",
                 "object F: TTestForm\n  object Image1: TImage\n    Caption = 'x'\n  end\nend\n", 3,
                 "TImage has no setting 'Caption'"},
        TBadCase{"UnknownField", "object F: TTestForm\n  object Image2: TImage\n  end\nend\n", 2,
                 "no field 'Image2'"},
        TBadCase{"FieldWithoutObject", "object F: TTestForm\n  Left = 1\nend\n", 3,
                 "without an object for its field 'Image1'"},
        TBadCase{"UnknownHandler", "object F: TTestForm\n  OnCreate = FormCreate\n" IMAGE "end\n",
                 2, "no handler 'FormCreate'"},
        TBadCase{"HandlerOfTheWrongShape",
                 "object F: TTestForm\n  OnCreate = Pressed\n" IMAGE "end\n", 2,
                 "'Pressed' does not fit 'OnCreate'"},
        TBadCase{"StringForInteger", "object F: TTestForm\n  Left = '16'\n" IMAGE "end\n", 2,
                 "'Left' takes an integer, not a string"},
        TBadCase{"IntegerForString", "object F: TTestForm\n  Caption = 5\n" IMAGE "end\n", 2,
                 "'Caption' takes a string, not an integer"},
        TBadCase{"IntegerForBoolean", "object F: TTestForm\n  OldCreateOrder = 0\n" IMAGE "end\n",
                 2, "takes True or False"},
        TBadCase{"UnknownColour", "object F: TTestForm\n  Color = clPurple\n" IMAGE "end\n", 2,
                 "'clPurple' is not a colour"},
        TBadCase{"ColourOutOfRange", "object F: TTestForm\n  Color = 16777216\n" IMAGE "end\n", 2,
                 "from 0 to 16777215"},
        TBadCase{"IntegerOutOfRange", "object F: TTestForm\n  Left = 2147483648\n" IMAGE "end\n", 2,
                 "from -2147483648 to 2147483647"},
        TBadCase{"HugeInteger",
                 "object F: TTestForm\n  Left = 99999999999999999999\n" IMAGE "end\n", 2,
                 "too large"},
        TBadCase{"UnknownFontStyle", "object F: TTestForm\n  Font.Style = [fsWide]\n" IMAGE "end\n",
                 2, "'fsWide' is not a font style"},
        TBadCase{"SetForInteger", "object F: TTestForm\n  Top = []\n" IMAGE "end\n", 2,
                 "takes an integer, not a set"},
        TBadCase{"WholeFont", "object F: TTestForm\n  Font = 3\n" IMAGE "end\n", 2,
                 "'Font' is an object"},
        TBadCase{"UnclosedString", "object F: TTestForm\n  Caption = 'Form1\n" IMAGE "end\n", 2,
                 "no closing quote"},
        TBadCase{"UnclosedSet", "object F: TTestForm\n  Font.Style = [fsBold\n" IMAGE "end\n", 2,
                 "',' or ']'"},
        TBadCase{"MissingEquals", "object F: TTestForm\n  Left 16\n" IMAGE "end\n", 2,
                 "expected '='"},
        TBadCase{"TrailingText", "object F: TTestForm\n  Left = 16 17\n" IMAGE "end\n", 2,
                 "unexpected text '17'"},
        TBadCase{"MissingEnd", "object F: TTestForm\n  object Image1: TImage\n  end\n", 1,
                 "has no 'end'"},
        TBadCase{"MissingChildEnd", "object F: TTestForm\n  object Image1: TImage\n", 2,
                 "has no 'end'"},
        TBadCase{"TextAfterTheEnd", "object F: TTestForm\n" IMAGE "end\nLeft = 3\n", 5,
                 "after the end of the form"},
        TBadCase{"EndWithoutObject", "end\n", 1, "'end' without an object"},
        TBadCase{"SettingBeforeObject", "Left = 3\n", 1, "expected 'object'"},
        TBadCase{"Empty", "\n\n", 2, "holds no form"},
        TBadCase{"ImageHoldingAnObject",
                 "object F: TTestForm\n  object Image1: TImage\n    object Image2: TImage\n", 3,
                 "a TImage cannot hold other objects"},
        TBadCase{"SameNameTwice", "object F: TTestForm\n" IMAGE IMAGE "end\n", 4,
                 "a second object called 'Image1'"}),
    [](const testing::TestParamInfo<TBadCase>& p) { return p.param.Name; });

}  // namespace

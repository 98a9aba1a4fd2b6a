// Any bytes as a form description: a loaded form or an EFormError naming a line of the text,
// never a crash, a hang, a leak or another exception.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/FormReader.h"
#include "platform/Forms.h"

namespace {

class TFuzzForm : public TForm {
 public:
  using TForm::TForm;
  std::string_view ClassName() const override { return "TForm1"; }
  const TPublished& Published() const override {
    static const TPublished published = TPublished()
                                            .Field("Image1", &TFuzzForm::Image1)
                                            .Handler("FormCreate", &TFuzzForm::FormCreate)
                                            .Handler("Image1MouseDown", &TFuzzForm::MouseDown1);
    return published;
  }
  TImage* Image1 = nullptr;
  void FormCreate(TObject*) {}
  void MouseDown1(TObject*, TMouseButton, TShiftState, std::int32_t, std::int32_t) {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view text(reinterpret_cast<const char*>(Data), Size);
  TApplication application;
  TFuzzForm form(&application);
  try {
    ReadForm(text, "fuzz.form", form);
  } catch (const EFormError& error) {
    const std::int64_t lines =
        1 + static_cast<std::int64_t>(std::count(text.begin(), text.end(), '\n'));
    const std::string prefix = "fuzz.form:" + std::to_string(error.Line()) + ": ";
    if (error.Line() < 1 || error.Line() > lines || std::string(error.what()).rfind(prefix, 0) != 0)
      std::abort();
  }
  return 0;
}

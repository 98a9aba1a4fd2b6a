#pragma once

#include <cstdint>
#include <memory>

#include "grid/Raster.h"
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Types.h"

inline constexpr std::int32_t GridCols = 50;
inline constexpr std::int32_t GridRows = 50;
// The image's width and height at run time: GridCols cells of CellSize pixels.
inline constexpr std::int32_t ImageSize = GridCols * CellSize;

// The program's one window: a grid on an image, and the two-press line tool over it.
class TForm1 : public TForm {
 public:
  using TForm::TForm;

  std::string_view ClassName() const override { return "TForm1"; }
  const TPublished& Published() const override;

  TImage* Image1 = nullptr;

  void FormCreate(TObject* Sender);
  void Image1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, std::int32_t X,
                       std::int32_t Y);

 protected:
  TFormResource Resource() const override;
};

// The form module's state. The grid lives until the process ends.
extern TForm1* Form1;
extern std::unique_ptr<TRaster> Raster;
// 0 while the next press starts a line, 1 while it ends one.
extern std::int32_t ClickCount;
extern TPoint StartCell;
extern TPoint EndCell;

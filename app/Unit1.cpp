#include "app/Unit1.h"

#include <string_view>

#include "linewalk/WalkLine.h"

extern const std::string_view Unit1Form;

TForm1* Form1 = nullptr;
std::unique_ptr<TRaster> Raster;
std::int32_t ClickCount = 0;
TPoint StartCell;
TPoint EndCell;

const TPublished& TForm1::Published() const {
  static const TPublished published = TPublished()
                                          .Field("Image1", &TForm1::Image1)
                                          .Handler("FormCreate", &TForm1::FormCreate)
                                          .Handler("Image1MouseDown", &TForm1::Image1MouseDown);
  return published;
}

TFormResource TForm1::Resource() const { return {"Unit1.form", Unit1Form}; }

void TForm1::FormCreate(TObject*) {
  ClickCount = 0;
  Form1->SetDoubleBuffered(true);
  // The stored size is 505 x 505; the image must be exactly the grid's size before its canvas
  // is first used, because that use makes the bitmap at the image's size.
  Image1->SetWidth(ImageSize);
  Image1->SetHeight(ImageSize);
  Raster = std::make_unique<TRaster>(GridCols, GridRows);
  Raster->Draw(Image1->Canvas());
}

void TForm1::Image1MouseDown(TObject*, TMouseButton, TShiftState, std::int32_t X, std::int32_t Y) {
  if (ClickCount == 0) {
    StartCell = Raster->PixelToCell(X, Y);
    Raster->SetCell(StartCell);
    ClickCount = 1;
  } else {
    EndCell = Raster->PixelToCell(X, Y);
    Raster->SetCell(EndCell);
    WalkLine(StartCell, EndCell, *Raster);
    ClickCount = 0;
  }
  Raster->Draw(Image1->Canvas());
}

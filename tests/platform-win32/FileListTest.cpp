// What is Windows' own in the file list: its rows keep the height set, whatever the form's font.
#include "PlatformTest.h"

namespace {

using Win32FileList = LayerTest;

TEST_F(Win32FileList, RowsKeepTheSetHeightWhenTheFormsFontChanges) {
  TScratchFolder Scratch;
  TForm Form;
  TFileListBox List{Form};
  List.SetBounds(8, 8, 169, 129);
  List.SetItemHeight(13);
  List.SetMask("*.dat");
  Scratch.Touch("a.dat");
  List.SetDirectory(Scratch.Path());
  EXPECT_EQ(::SendMessageW(List.Widget(), LB_GETITEMHEIGHT, 0, 0), 13 * LayoutScale());
  Form.SetFont(TFont{"MS Sans Serif", 12, 0, false});
  EXPECT_EQ(::SendMessageW(List.Widget(), LB_GETITEMHEIGHT, 0, 0), 13 * LayoutScale());
}

}  // namespace

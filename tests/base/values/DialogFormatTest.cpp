#include "base/DialogFormat.h"

#include <gtest/gtest.h>

TEST(DialogFormats, RegisterFindAndRemove) {
  CDialogFormatArray table;
  const CDialogFormat* fallback = table.Find(0x1000, 1201);
  EXPECT_EQ(fallback, table.Find(0, 0));
  EXPECT_EQ(fallback->dialog, 0u);
  EXPECT_EQ(fallback->decimals + fallback->quantity + fallback->check, 0);

  table.SetFormat(0x1000, 1201, 2, 3, 1);
  table.SetFormat(0x1000, 1201, 4, 6, 2);  // the second registration updates the first
  EXPECT_EQ(table.GetSize(), 2);
  const CDialogFormat* f = table.Find(0x1000, 1201);
  EXPECT_EQ(f->decimals, 4);
  EXPECT_EQ(f->quantity, 6);
  EXPECT_EQ(f->check, 2);

  table.SetFormat(0x2000, 1201, 1, 8, 11);  // same control, another dialog
  EXPECT_EQ(table.GetSize(), 3);
  EXPECT_EQ(table.Find(0x2000, 1201)->quantity, 8);
  EXPECT_EQ(table.Find(0x1000, 1201)->quantity, 6);

  // A destroyed dialog's entries go; a new dialog with the same handle starts from the default.
  table.RemoveDialog(0x1000);
  EXPECT_EQ(table.GetSize(), 2);
  EXPECT_EQ(table.Find(0x1000, 1201), table.Find(0, 0));
  EXPECT_EQ(table.Find(0x2000, 1201)->quantity, 8);
  table.RemoveDialog(0);  // the default entry stays
  EXPECT_EQ(table.GetSize(), 2);
  EXPECT_NE(table.Find(0x7, 7), nullptr);
}

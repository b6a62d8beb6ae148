/*
 * Checks the parsing of the two telephone pictures and of a general one, then the round trips
 * through MaskedLineEdit: keys typed into shown text and stored digits, stored values into the
 * picture, and a mask change that keeps the digits.
 */
#include "widgets/editmask.h"

#include <gtest/gtest.h>

#include <QTest>

using namespace velm::widgets;

TEST(EditMask, ParsesTheTelephonePictures) {
  const EditMask na = parseEditMask(kPhoneMaskNorthAmerican);
  // 0 and 9 swap meanings, and the escaped space and hyphen stay plain because neither is special
  // to the line edit.
  EXPECT_EQ(na.qtMask, "(000) 000-0000");
  EXPECT_FALSE(na.saveLiterals);
  // Four literals (both brackets, the space and the hyphen) plus ten digits give 14 places.
  EXPECT_EQ(na.places.size(), 14);
  const EditMask eu = parseEditMask(kPhoneMaskEuropean);
  EXPECT_EQ(eu.qtMask, "00 00 00 00 00");
  EXPECT_FALSE(eu.saveLiterals);

  const EditMask other = parseEditMask(">LL\\-0000;1;*");
  // L becomes A and the escaped hyphen a plain one; "1" keeps the literals and "*" is the blank.
  EXPECT_EQ(other.qtMask, ">AA-9999");
  EXPECT_TRUE(other.saveLiterals);
  EXPECT_EQ(other.blank, '*');
  // Escaped 9 and A are special to the line edit, so they stay escaped.
  EXPECT_EQ(parseEditMask("\\9\\A00").qtMask, "\\9\\A99");

  EXPECT_EQ(phoneMask("A"), kPhoneMaskNorthAmerican);
  EXPECT_EQ(phoneMask("E"), kPhoneMaskEuropean);
}

TEST(EditMask, TelephoneEditsStoreTheDigitsOnly) {
  struct Case {
    QString mask, typed, shown, stored;
  } cases[] = {
      {kPhoneMaskNorthAmerican, "5145551234", "(514) 555-1234", "5145551234"},
      {kPhoneMaskEuropean, "0123456789", "01 23 45 67 89", "0123456789"},
      {kPhoneMaskNorthAmerican, "514555", "(514) 555-____", "514555"},
      {kPhoneMaskNorthAmerican, "51a4555x1234", "(514) 555-1234", "5145551234"},
  };
  for (const Case& c : cases) {
    MaskedLineEdit edit;
    edit.setEditMask(c.mask);
    edit.show();
    edit.setFocus();
    // Typing starts at the first place; the line edit steps over the opening bracket by itself.
    edit.home(false);
    QTest::keyClicks(&edit, c.typed);
    EXPECT_EQ(edit.displayText(), c.shown) << c.typed.toStdString();
    EXPECT_EQ(edit.value(), c.stored) << c.typed.toStdString();
  }
}

TEST(EditMask, StoredValuesShowInThePicture) {
  struct Case {
    QString mask, stored, shown, readBack;
  } cases[] = {
      {kPhoneMaskNorthAmerican, "5145551234", "(514) 555-1234", "5145551234"},
      {kPhoneMaskEuropean, "0123456789", "01 23 45 67 89", "0123456789"},
      {kPhoneMaskNorthAmerican, "", "(___) ___-____", ""},
      // Written elsewhere with the literals: placed as written, stored as digits.
      {kPhoneMaskNorthAmerican, "(514) 555-1234", "(514) 555-1234", "5145551234"},
      {kPhoneMaskNorthAmerican, "514", "(514) ___-____", "514"},
  };
  for (const Case& c : cases) {
    MaskedLineEdit edit;
    edit.setEditMask(c.mask);
    edit.setValue(c.stored);
    EXPECT_EQ(edit.displayText(), c.shown) << c.stored.toStdString();
    EXPECT_EQ(edit.value(), c.readBack) << c.stored.toStdString();
  }
}

TEST(EditMask, ChangingTheMaskKeepsTheDigits) {
  MaskedLineEdit edit;
  edit.setEditMask(kPhoneMaskNorthAmerican);
  edit.setValue("5145551234");
  edit.setEditMask(kPhoneMaskEuropean);
  EXPECT_EQ(edit.displayText(), "51 45 55 12 34");
  EXPECT_EQ(edit.value(), "5145551234");
  edit.setEditMask({});
  // Without a mask the line edit holds the stored value as its plain text.
  EXPECT_EQ(edit.text(), "5145551234");
}

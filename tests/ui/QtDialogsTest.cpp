#include "ui/QtDialogs.h"

#include "support/QtPrinting.h"

#include <gtest/gtest.h>

namespace fotozam::ui {
namespace {

TEST(QtDialogs, TurnsEachFilterPairIntoQtsForm)
{
    EXPECT_EQ(QtDialogs::qtFilters("Wszystkie formaty plików|*.gif;*.jpg| Mapa bitowa CompuServe GIF|*.gif|Niepełna"),
              QStringList({"Wszystkie formaty plików (*.gif *.jpg)", " Mapa bitowa CompuServe GIF (*.gif)"}));
    EXPECT_TRUE(QtDialogs::qtFilters("").isEmpty());
}

} // namespace
} // namespace fotozam::ui

#include "data/AppIcon.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

namespace korvel {
namespace {

// Only AppIcon() is referenced from this binary, so a resource that the linker
// dropped from the static library shows up here as an empty icon.
TEST(AppIcon, ComesFromTheLinkedResource) {
    const QIcon icon = AppIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_FALSE(icon.pixmap(48, 48).isNull());
}

// A render put in the wrong file would be installed under the wrong hicolor
// size folder and be blurred or clipped in the menu.
TEST(AppIcon, EachRenderHasItsNamedSize) {
    for (const int size : {48, 128, 256}) {
        SCOPED_TRACE(size);
        const QImage image(QStringLiteral(":/korvel/icons/korvel-%1.png").arg(size));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), size);
        EXPECT_EQ(image.height(), size);
        EXPECT_TRUE(image.hasAlphaChannel()) << "rounded corners need transparency";
    }
}

TEST(AppIcon, WindowIconIsTheSmallRenderAlone) {
    const QIcon icon = WindowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(48, 48)});
}

TEST(AppIcon, OffersEveryRenderedSize) {
    const QList<QSize> sizes = AppIcon().availableSizes();
    for (const int size : {48, 128, 256}) {
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
    }
}

}  // namespace
}  // namespace korvel

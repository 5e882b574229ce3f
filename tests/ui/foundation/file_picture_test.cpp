/*
 * Checks how FileToPicture fills a QImage from a file provider: a readable picture replaces the
 * target, a missing file leaves it as it was, and a file that holds no picture throws.
 */
#include "ui/foundation/file_picture.h"

#include "foundation/files/disk_file_provider.h"
#include "testing/foundation/temp_folder.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

TEST(FileToPicture, LoadsAPictureAndLeavesTheOldOneWhenTheFileIsMissing)
{
    testing::TempFolder temp;
    QImage red(3, 2, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(red.save(&buffer, "PNG"));
    temp.Write("logo.png", png.toStdString());
    temp.Write("notes.txt", "pas une image");
    foundation::TDiskFileProvider provider(temp.str());

    QImage picture;
    FileToPicture(provider, "logo.png", picture);
    EXPECT_EQ(picture.size(), QSize(3, 2));
    EXPECT_EQ(picture.pixelColor(1, 1), QColor(Qt::red));

    FileToPicture(provider, "missing.png", picture);
    // Still the size of logo.png: the target was not reset to a null image.
    EXPECT_EQ(picture.size(), QSize(3, 2));
    EXPECT_THROW(FileToPicture(provider, "notes.txt", picture), foundation::Error);
}

} // namespace
} // namespace ardela::ui

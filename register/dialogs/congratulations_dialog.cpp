/*
 * Rewards a finished reconciliation with a random picture and message from a folder the user
 * fills. The folder path goes to the chooser, which gathers the pictures, loads one, reads the
 * message file and picks a line; the result is shown in a modal dialog. When any of these steps
 * yields nothing, the chooser returns nothing and a plain alert takes the dialog's place, so a
 * missing or half-filled folder is an ordinary case.
 */
#include "register/dialogs/congratulations_dialog.h"

#include "foundation/files/file_helpers.h"
#include "foundation/process/random_numbers.h"
#include "register/alerts/register_alerts.h"
#include "shell/images/kl_image.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStringDecoder>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The largest picture shown; bigger ones are scaled down to fit.
constexpr QSizeF kLargestPicture(480, 360);

QStringList PicturePaths(const QString& folder) {
    QStringList paths;
    // CongratulationsFolder() returns an empty path when there is no support folder. A QDir made
    // from an empty path means the current directory, whose pictures must not be picked up.
    if (folder.isEmpty()) {
        return paths;
    }
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        // Matches "party.JPG" as well as "party.jpg", but not "party.jpeg".
        if (QFileInfo(name).suffix().compare(QStringLiteral("jpg"), Qt::CaseInsensitive) == 0) {
            paths.append(dir.filePath(name));
        }
    }
    return paths;
}

// The lines of the message file with some text; nothing when it cannot be read.
std::optional<QStringList> Messages(const QString& folder) {
    QFile file(QDir(folder).filePath(QStringLiteral("Congratulations.txt")));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(file.readAll());
    // One malformed byte sequence rejects the whole file, so no message is shown with replacement
    // characters in it.
    if (decoder.hasError()) {
        return std::nullopt;
    }
    QStringList messages;
    for (const QString& line : text.split(u'\n')) {
        // A final line break or an empty line is no message to show.
        if (!line.trimmed().isEmpty()) {
            // Trimming also removes the carriage return that splitting at '\n' leaves behind in a
            // file with CRLF line ends.
            messages.append(line.trimmed());
        }
    }
    return messages;
}

QPixmap PictureOf(const KLImage& image, qreal pixelRatio) {
    const QSizeF size = image.size();
    if (size.isEmpty()) {
        return {};
    }
    // The 1.0 keeps small pictures from being enlarged. A 960 x 720 picture gives min(1, 0.5, 0.5)
    // and is shown at 480 x 360; one of 960 x 360 gives min(1, 0.5, 1) and is shown at 480 x 180.
    const qreal scale =
        std::min({1.0, kLargestPicture.width() / size.width(), kLargestPicture.height() / size.height()});
    const QSizeF shown = size * scale;
    // Rasterized in device pixels to stay sharp: 480 x 360 at a ratio of 2 becomes 960 x 720
    // pixels, and setting the ratio afterwards brings it back to 480 x 360 on screen.
    QPixmap pixmap = QPixmap::fromImage(image.rasterized((shown * pixelRatio).toSize()));
    pixmap.setDevicePixelRatio(pixelRatio);
    return pixmap;
}

}  // namespace

QString CongratulationsFolder() {
    const QString support = PathForUserFolder(kApplicationSupportFolder);
    if (support.isEmpty()) {
        return {};
    }
    return QDir(support).filePath(QStringLiteral("Harrowmint/Pennyroll Reconciliation Data"));
}

std::optional<CongratulationsChoice> ChooseCongratulations(const QString& folder,
                                                           const std::function<uint32_t(uint32_t)>& random) {
    const QStringList pictures = PicturePaths(folder);
    // Returning here also keeps random() from being asked to pick among 0 items.
    if (pictures.isEmpty()) {
        return std::nullopt;
    }
    std::unique_ptr<KLImage> image =
        KLImage::createWithContentsOfFile(pictures[qsizetype(random(uint32_t(pictures.size())))]);
    // A picture that does not load ends the choice; no other picture is tried.
    if (!image) {
        return std::nullopt;
    }
    const std::optional<QStringList> messages = Messages(folder);
    if (!messages || messages->isEmpty()) {
        return std::nullopt;
    }
    const uint32_t pick = random(uint32_t(messages->size()));
    return CongratulationsChoice{std::move(image), messages->at(qsizetype(pick))};
}

PRCongratulationsDialog::PRCongratulationsDialog(std::unique_ptr<KLImage> image, const QString& message,
                                                 QWidget* parent)
    : QDialog(parent), image_(std::move(image)), message_(message) {
    setWindowTitle(tr("Congratulations"));
    imageView = new QLabel;
    imageView->setAlignment(Qt::AlignCenter);
    if (image_) {
        imageView->setPixmap(PictureOf(*image_, devicePixelRatioF()));
    }
    messageField = new QLabel(message_);
    messageField->setAlignment(Qt::AlignCenter);
    messageField->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(imageView);
    layout->addWidget(messageField);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
}

// Defined here because the header only declares KLImage, and destroying the unique_ptr needs the
// complete type.
PRCongratulationsDialog::~PRCongratulationsDialog() = default;

void PRCongratulationsDialog::giveCongratulations(QWidget* parent) {
    std::optional<CongratulationsChoice> choice =
        ChooseCongratulations(CongratulationsFolder(), RandomNumber);
    if (!choice) {
        GiveRegisterAlert(
            QStringLiteral("Reconciliation complete."),
            QStringLiteral("Your account has been successfully reconciled with the bank statement."));
        return;
    }
    PRCongratulationsDialog dialog(std::move(choice->image), choice->message, parent);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.exec();
}

#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class KLImage;
class QLabel;

// The user's own pictures and messages for a finished reconciliation:
// "Pennyroll Reconciliation Data" in the "Harrowmint" folder of Application
// Support. The program never creates or writes it.
QString CongratulationsFolder();

// A picture and a message picked for the congratulations.
struct CongratulationsChoice {
    std::unique_ptr<KLImage> image;
    QString message;
};

// Picks one "jpg" picture of the folder and one line of its
// "Congratulations.txt" with random(count) (RandomNumber: 0 to count - 1).
// Blank lines are no messages. Nothing when the folder holds no picture that
// loads, or no readable text with a message.
std::optional<CongratulationsChoice> ChooseCongratulations(const QString& folder,
                                                           const std::function<uint32_t(uint32_t)>& random);

// Shows the picture and the message; OK or Escape close it.
class PRCongratulationsDialog : public QDialog {
    Q_OBJECT
  public:
    PRCongratulationsDialog(std::unique_ptr<KLImage> image, const QString& message,
                            QWidget* parent = nullptr);
    ~PRCongratulationsDialog() override;

    // Runs the dialog modally with a picture and a message of the user's
    // folder, or shows the plain "Reconciliation complete." alert.
    static void giveCongratulations(QWidget* parent = nullptr);

    QLabel* imageView = nullptr;
    QLabel* messageField = nullptr;

  private:
    std::unique_ptr<KLImage> image_;
    QString message_;
};

#pragma once
// The progress display of a running transfer: a bar over one caption line with the byte
// counts (or the caller's label), the rate, the remaining time and the percentage.
// Updated in place: setValues changes texts and the bar, never the widgets.

#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

class QLabel;
class QProgressBar;

namespace fw {

struct ProgressValues {
    double fraction = 0;  // 0 to 1
    int64_t done = 0;
    int64_t total = 0;
    double speed = 0;            // bytes per second; 0 or less while none is measured
    std::optional<double> eta;   // seconds
    std::optional<QString> label;  // shown instead of the byte counts
    bool operator==(const ProgressValues&) const = default;
};

class ProgressLine : public QWidget {
    Q_OBJECT
public:
    explicit ProgressLine(QWidget* parent = nullptr);
    ProgressLine(const ProgressValues& values, QWidget* parent = nullptr);

    void setValues(const ProgressValues& values);
    const ProgressValues& values() const { return values_; }

    // The caption's left part: label or "done of total", then "· rate", then "· N left".
    static QString captionText(const ProgressValues& values);
    // The percentage: floor(fraction × 100) + "%".
    static QString percentText(const ProgressValues& values);

    // For tests and screenshots.
    QString caption() const;
    QString percent() const;
    int barValue() const;  // 0 to 1000

private:
    ProgressValues values_;
    QProgressBar* bar_;
    QLabel* caption_;
    QLabel* percent_;
};

// fraction = done ÷ total capped at 1, 0 while total is below 1.
double progressFraction(int64_t done, int64_t total);

}  // namespace fw

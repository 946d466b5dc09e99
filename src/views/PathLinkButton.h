#pragma once

#include <QPushButton>

namespace corvale {

// A link-style button showing a full path on one line, cut at its beginning when narrow so the last
// components stay visible.
class PathLinkButton final : public QPushButton {
 public:
  explicit PathLinkButton(const QString& path, QWidget* parent = nullptr);
  QString path() const { return m_path; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void elide();
  QString m_path;
};

}  // namespace corvale

#include "TSkinCaption.h"

#include <QWidget>

TSkinCaption::TSkinCaption(QWidget* form) : QObject(form), form_(form) {}

void TSkinCaption::Loaded() {
  if (!active_) return;
  // The caption belongs in the title bar, which only a window with one can show.
  if (!form_->windowFlags().testFlag(Qt::WindowTitleHint)) form_->setWindowFlag(Qt::WindowTitleHint);
}

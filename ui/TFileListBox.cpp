/*
 * Pairs the list's fill notifications with Qt's stacked override cursor, one pop per push.
 */
#include "TFileListBox.h"

#include <QApplication>
#include <QCursor>

TFileListBox::TFileListBox(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  hide();
  list_.SetFillObserver(this);
}

TFileListBox::~TFileListBox() {
  list_.SetFillObserver(nullptr);
  FillEnded();
}

void TFileListBox::LongFillStarted() {
  if (busy_) return;
  busy_ = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TFileListBox::FillEnded() {
  // Without a push of ours, restoring would pop another caller's cursor.
  if (!busy_) return;
  busy_ = false;
  QApplication::restoreOverrideCursor();
}

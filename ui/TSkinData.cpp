/*
 * Holds back styling until Loaded, then restyles the form on every SetActive.
 */
#include "TSkinData.h"

#include <QFile>
#include <QWidget>

TSkinData::TSkinData(QWidget* form) : QObject(form), form_(form) {}

void TSkinData::SetActive(bool active) {
  active_ = active;
  if (loaded_) Apply();
}

void TSkinData::Loaded() {
  loaded_ = true;
  Apply();
}

void TSkinData::Apply() {
  // Stays empty when inactive or unreadable, so setStyleSheet then removes the skin.
  QString sheet;
  if (active_) {
    QFile skin(SkinFile());
    if (skin.open(QIODevice::ReadOnly)) sheet = QString::fromUtf8(skin.readAll());
  }
  form_->setStyleSheet(sheet);
}

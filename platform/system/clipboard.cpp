/*
 * Puts plain or rich text on Qt's application clipboard and reads it back; rich text goes out
 * under each of three RTF MIME types with its plain form beside it, and is read from the first of
 * those types whose data passes rtf::isRtf.
 */
#include "platform/system/clipboard.h"

#include "platform/rtf/rtfreader.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace platform {

namespace {

const QString kRtfMimeTypes[] = {QStringLiteral("text/rtf"), QStringLiteral("text/richtext"),
                                 QStringLiteral("application/rtf")};

} // namespace

void QtClipboard::clear()
{
    QGuiApplication::clipboard()->clear();
}

void QtClipboard::setText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

void QtClipboard::setRichText(const QByteArray& rtf, const QString& plain)
{
    // The clipboard takes ownership of this object in setMimeData, so it is not deleted here.
    auto* data = new QMimeData;
    for (const QString& type : kRtfMimeTypes)
        data->setData(type, rtf);
    data->setText(plain);
    QGuiApplication::clipboard()->setMimeData(data);
}

std::optional<QString> QtClipboard::text()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

std::optional<QByteArray> QtClipboard::rtf()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return std::nullopt;
    for (const QString& type : kRtfMimeTypes) {
        if (data->hasFormat(type)) {
            // A type whose data fails the check is passed over for the next one.
            QByteArray rtf = data->data(type);
            if (rtf::isRtf(rtf))
                return rtf;
        }
    }
    return std::nullopt;
}

} // namespace platform

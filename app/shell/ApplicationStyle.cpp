/*
 * Wraps the platform's base style in a proxy that changes two things. Item-view check boxes are
 * drawn by a separate Fusion style instance, created lazily. Form layouts grow every non-fixed
 * field and align the form and its labels to the left. The caller owns the new style.
 */
#include "shell/ApplicationStyle.h"

#include <memory>

#include <QFormLayout>
#include <QProxyStyle>
#include <QStyleFactory>

namespace ZOQ {

namespace {

QString baseStyleKey()
{
#if defined(__APPLE__)
    return QStringLiteral("macos");
#else
    return QStringLiteral("Fusion");
#endif
}

class ApplicationStyle final : public QProxyStyle {
public:
    ApplicationStyle()
        : QProxyStyle(baseStyleKey())
    {
    }
    ~ApplicationStyle() override = default;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_IndicatorItemViewItemCheck) {
            // Created on first use and tried once only: a failed creation falls back to the base.
            if (!m_fusionTried) {
                m_fusionTried = true;
                // The members are mutable because drawPrimitive is const. If the factory returns
                // null, m_fusion stays empty and every later call draws with the base style.
                m_fusion.reset(QStyleFactory::create(QStringLiteral("fusion")));
            }
            if (m_fusion) {
                m_fusion->drawPrimitive(element, option, painter, widget);
                return;
            }
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        switch (hint) {
        case SH_FormLayoutFieldGrowthPolicy:
            return QFormLayout::AllNonFixedFieldsGrow;
        case SH_FormLayoutFormAlignment:
            // styleHint returns int, so the combined alignment flags are cast.
            return int(Qt::AlignLeft | Qt::AlignTop);
        case SH_FormLayoutLabelAlignment:
            return int(Qt::AlignLeft);
        default:
            return QProxyStyle::styleHint(hint, option, widget, returnData);
        }
    }

private:
    mutable std::unique_ptr<QStyle> m_fusion;
    mutable bool m_fusionTried = false;
};

} // namespace

QStyle* createApplicationStyle()
{
    return new ApplicationStyle;
}

} // namespace ZOQ

#include "views/bundled_symbols.h"

#include <QHash>

namespace fw {

namespace {

// 16 × 16 view boxes, like the theme's symbolic icons, so that both scale alike.
const QHash<QString, QByteArray>& symbols() {
    static const QHash<QString, QByteArray> table = {
        // A filled disc with a down arrow cut out of it.
        {QStringLiteral("arrow-down-circle-filled"), QByteArrayLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path fill-rule="evenodd" d="M8 0.5a7.5 7.5 0 1 1 0 15a7.5 7.5 0 1 1 0-15zM7 3.5v5.6L4.9 7 3.5 8.4 8 12.9l4.5-4.5L11.1 7 9 9.1V3.5z"/></svg>)")},
        // A filled disc with a minus cut out of it (a remove button that does not read as
        // a dash or a separator).
        {QStringLiteral("minus-circle-filled"), QByteArrayLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path fill-rule="evenodd" d="M8 0.5a7.5 7.5 0 1 1 0 15a7.5 7.5 0 1 1 0-15zM4.2 7.2v1.6h7.6V7.2z"/></svg>)")},
        // A filled app tile with a down arrow cut out of it (the theme's update icon reads
        // as a gear).
        {QStringLiteral("arrow-down-app-filled"), QByteArrayLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path fill-rule="evenodd" d="M4.5 1h7A3.5 3.5 0 0 1 15 4.5v7a3.5 3.5 0 0 1-3.5 3.5h-7A3.5 3.5 0 0 1 1 11.5v-7A3.5 3.5 0 0 1 4.5 1zM7.2 3.5v5.3L5.3 6.9 4.2 8 8 11.8 11.8 8l-1.1-1.1-1.9 1.9V3.5z"/></svg>)")},
        // A filled disc with an up arrow cut out of it.
        {QStringLiteral("arrow-up-circle-filled"), QByteArrayLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path fill-rule="evenodd" d="M8 0.5a7.5 7.5 0 1 1 0 15a7.5 7.5 0 1 1 0-15zM7 12.5V6.9L4.9 9 3.5 7.6 8 3.1l4.5 4.5L11.1 9 9 6.9v5.6z"/></svg>)")},
        // A ring with a down arrow.
        {QStringLiteral("arrow-down-circle"), QByteArrayLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path fill-rule="evenodd" d="M8 0.5a7.5 7.5 0 1 1 0 15a7.5 7.5 0 1 1 0-15zm0 1.5a6 6 0 1 0 0 12a6 6 0 1 0 0-12z"/><path d="M7.2 4h1.6v5l1.9-1.9 1.1 1.1L8 12 4.2 8.2l1.1-1.1L7.2 9z"/></svg>)")},
        // A filled disc with a paper plane cut out of it.
        {QStringLiteral("paperplane-circle-filled"), QByteArrayLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path fill-rule="evenodd" d="M8 0.5a7.5 7.5 0 1 1 0 15a7.5 7.5 0 1 1 0-15zM3.6 7.6l8.6-3.8-3.8 8.6-1.1-3.7z"/></svg>)")},
        // A QR code.
        {QStringLiteral("qrcode"), QByteArrayLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path fill-rule="evenodd" d="M1 1h6v6H1zm1.5 1.5v3h3v-3zM9 1h6v6H9zm1.5 1.5v3h3v-3zM1 9h6v6H1zm1.5 1.5v3h3v-3z"/><path d="M3.25 3.25h1.5v1.5h-1.5zm8 0h1.5v1.5h-1.5zm-8 8h1.5v1.5h-1.5zM9 9h2v2H9zm2 2h2v2h-2zm2-2h2v2h-2zM9 13h2v2H9zm4 0h2v2h-2z"/></svg>)")},
        // An open tray (an empty inbox).
        {QStringLiteral("tray"), QByteArrayLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path fill-rule="evenodd" d="M3.3 2h9.4L15 8.5V14H1V8.5zm1 1.5L2.7 8H5.6L6.6 10h2.8l1-2h2.9l-1.6-4.5zM2.5 9.5v3h11v-3h-2.1l-1 2H5.6l-1-2z"/></svg>)")},
        // A tray with a down arrow (saved to the downloads).
        {QStringLiteral("tray-arrow-down-filled"), QByteArrayLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M1 9h4.2l1 2h3.6l1-2H15v5H1z"/><path d="M7.2 1h1.6v4.6l1.8-1.8 1.1 1.1L8 8.6 4.3 4.9l1.1-1.1 1.8 1.8z"/></svg>)")},
        // A paper plane seen from above, pointing up and right.
        {QStringLiteral("paperplane"), QByteArrayLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path fill-rule="evenodd" d="M15.2 0.8L0.8 6.9l5.3 2.9 2.9 5.4zM5.9 8.5L3.9 7.3l8.4-3.6zm1.5 1.4l4.4-4.8-3.6 8.6z"/></svg>)")},
        // The same paper plane, filled, with its fold as a thin slit.
        {QStringLiteral("paperplane-filled"), QByteArrayLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path fill-rule="evenodd" d="M15.2 0.8L0.8 6.9l5.3 2.9 2.9 5.4zM6.6 9.2l0.6 0.6 5.2-6.2z"/></svg>)")},
        // Two links of a chain (the theme's link icon does not read as one at small sizes).
        {QStringLiteral("link"), QByteArrayLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><g fill="none" stroke="#000" stroke-width="1.8" stroke-linecap="round"><path d="M6.3 9.7l3.4-3.4"/><path d="M7.2 4.6l1.5-1.5a2.7 2.7 0 0 1 3.8 3.8l-1.5 1.5"/><path d="M8.8 11.4l-1.5 1.5a2.7 2.7 0 0 1-3.8-3.8l1.5-1.5"/></g></svg>)")},
        // A filled disc with a cross cut out of it.
        {QStringLiteral("xmark-circle-filled"), QByteArrayLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path fill-rule="evenodd" d="M8 0.5a7.5 7.5 0 1 1 0 15a7.5 7.5 0 1 1 0-15zM5.4 4.3L4.3 5.4 6.9 8l-2.6 2.6 1.1 1.1L8 9.1l2.6 2.6 1.1-1.1L9.1 8l2.6-2.6-1.1-1.1L8 6.9z"/></svg>)")},
        // A laptop and, beside it, a phone (one's own devices).
        {QStringLiteral("laptop-and-phone"), QByteArrayLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path fill-rule="evenodd" d="M1 3h9v7H1zm1.3 1.3v4.4h6.4V4.3z"/><path d="M0 10h11v1.6H0z"/><path fill-rule="evenodd" d="M12 5h4v10h-4zm1.1 1.3v6.6h1.8V6.3z"/></svg>)")},
        // A phone with an arrow toward it.
        {QStringLiteral("phone-arrow-forward"), QByteArrayLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path fill-rule="evenodd" d="M9 1h6v14H9zm1.4 1.4v10.2h3.2V2.4z"/><path d="M1 7.2h3.6L3.3 5.9l1.1-1.1L7.6 8l-3.2 3.2-1.1-1.1 1.3-1.3H1z"/></svg>)")},
        // A number sign.
        {QStringLiteral("number-sign"), QByteArrayLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M5.6 1.5h1.5L6.6 5h3l.5-3.5h1.5L11.1 5H14v1.5h-3.1L10.5 9.5H13.5V11h-3.2L9.8 14.5H8.3L8.8 11h-3l-.5 3.5H3.8L4.3 11H1.5V9.5h3l.4-3H2V5h3.1zm1 5l-.4 3h3l.4-3z"/></svg>)")},
    };
    return table;
}

}  // namespace

QByteArray bundledSymbolSVG(const QString& name) { return symbols().value(name); }

}  // namespace fw

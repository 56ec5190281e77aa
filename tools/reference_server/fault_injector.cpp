/*
 * Lets a test server misbehave on request: JSON descriptions become fault rules, and matching
 * requests get a made-up or distorted answer. FaultRule::fromJson checks a description in full
 * before a rule exists, and add() puts the rule in a list under a fresh id. For a request, take()
 * picks the rule and counts its use; injectedAnswer() then builds a whole response from it, while
 * shape() alters how a response is sent. The list with its counters is the state shared between
 * calls, and toJson() reports it.
 */
#include "fault_injector.h"

#include <QJsonDocument>

namespace orvelle::refserver {

namespace {

// Ten minutes, or 600000 ms. It bounds both "delayMs" and the pause between drips.
constexpr int maxDelayMs = 10 * 60 * 1000;
// Padding is held in memory whole; this is far beyond any client's answer cap under test.
constexpr qint64 maxPadBytes = qint64(1) << 30;

// Builds an anchored expression, so a pattern must cover the whole path: "a*.b?" becomes
// "^a.*\.b.$". Other characters are escaped and stand for themselves, and "*" also runs across
// slashes.
QString globToRegex(const QString &glob) {
    QString re = QStringLiteral("^");
    for (const QChar c : glob) {
        if (c == QLatin1Char('*'))
            re += QStringLiteral(".*");
        else if (c == QLatin1Char('?'))
            re += QLatin1Char('.');
        else
            re += QRegularExpression::escape(QString(c));
    }
    return re + QLatin1Char('$');
}

} // namespace

// Stops at the first problem, writes its message to *error and returns nothing, so error must
// point to a string. On success the string is left untouched.
std::optional<FaultRule> FaultRule::fromJson(const QJsonObject &json, QString *error) {
    auto fail = [error](const QString &message) {
        *error = message;
        return std::optional<FaultRule>();
    };
    static const QStringList known{
        QStringLiteral("path"),       QStringLiteral("method"),        QStringLiteral("status"),
        QStringLiteral("body"),       QStringLiteral("contentType"),   QStringLiteral("delayMs"),
        QStringLiteral("close"),      QStringLiteral("truncate"),      QStringLiteral("truncateAfter"),
        QStringLiteral("stallAfter"), QStringLiteral("malformedJson"), QStringLiteral("transfer"),
        QStringLiteral("times"),      QStringLiteral("padBytes"),      QStringLiteral("dripBytes"),
        QStringLiteral("dripEveryMs")};
    // Unknown keys are refused so that a misspelling such as "delayMS" is reported instead of
    // giving a rule that quietly lacks its delay.
    for (const QString &key : json.keys()) {
        if (!known.contains(key))
            return fail(QStringLiteral("unknown fault key \"%1\"").arg(key));
    }

    FaultRule rule;
    // The description is kept as given, because toJson() echoes it.
    rule.source = json;
    const QJsonValue path = json.value(QLatin1String("path"));
    if (!path.isString() || path.toString().isEmpty())
        return fail(QStringLiteral("\"path\" must be a non-empty pattern"));
    rule.pattern = path.toString();
    rule.regex =
        QRegularExpression(globToRegex(rule.pattern), QRegularExpression::DotMatchesEverythingOption);

    const QJsonValue method = json.value(QLatin1String("method"));
    if (!method.isUndefined()) {
        if (!method.isString())
            return fail(QStringLiteral("\"method\" must be a string"));
        // Upper case makes "get" match a request's "GET". If the key is absent the method stays
        // empty, which take() treats as matching any method.
        rule.method = method.toString().toUpper().toLatin1();
    }

    const QJsonValue status = json.value(QLatin1String("status"));
    if (!status.isUndefined()) {
        // toInt(-1) yields -1 for text and for fractions, so 404.5 is refused by the range check
        // rather than rounded.
        const int code = status.toInt(-1);
        if (!status.isDouble() || code < 100 || code > 599)
            return fail(QStringLiteral("\"status\" must be an HTTP status code"));
        rule.status = code;
    }
    const QJsonValue body = json.value(QLatin1String("body"));
    // The kind of body also picks a default content type. This must come before "contentType" is
    // read below, so that an explicit type replaces the default.
    if (body.isString()) {
        rule.body = body.toString().toUtf8();
        rule.contentType = "text/plain; charset=utf-8";
    } else if (body.isObject() || body.isArray()) {
        rule.body = body.isObject() ? QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact)
                                    : QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
        rule.contentType = "application/json";
    } else if (!body.isUndefined() && !body.isNull()) {
        return fail(QStringLiteral("\"body\" must be a string, an object or an array"));
    }
    const QJsonValue contentType = json.value(QLatin1String("contentType"));
    if (contentType.isString())
        rule.contentType = contentType.toString().toLatin1();
    // A null body passes the checks above but counts as present here, so it needs a status too.
    if (!body.isUndefined() && !rule.status)
        return fail(QStringLiteral("\"body\" needs a \"status\""));

    const QJsonValue delay = json.value(QLatin1String("delayMs"));
    if (!delay.isUndefined()) {
        rule.delayMs = delay.toInt(-1);
        if (!delay.isDouble() || rule.delayMs < 0 || rule.delayMs > maxDelayMs)
            return fail(QStringLiteral("\"delayMs\" must be between 0 and %1").arg(maxDelayMs));
    }
    rule.close = json.value(QLatin1String("close")).toBool(false);
    rule.truncate = json.value(QLatin1String("truncate")).toBool(false);
    const QJsonValue truncateAfter = json.value(QLatin1String("truncateAfter"));
    if (!truncateAfter.isUndefined()) {
        // Zero is a valid count, cutting before the first byte, so a negative value is what marks
        // the field as unset. Reading a double allows counts beyond the range of int; a fraction
        // is dropped, so 10.7 becomes 10.
        if (!truncateAfter.isDouble() || truncateAfter.toDouble() < 0)
            return fail(QStringLiteral("\"truncateAfter\" must be a byte count"));
        rule.truncateAfter = static_cast<qint64>(truncateAfter.toDouble());
    }
    const QJsonValue stallAfter = json.value(QLatin1String("stallAfter"));
    if (!stallAfter.isUndefined()) {
        if (!stallAfter.isDouble() || stallAfter.toDouble() < 0)
            return fail(QStringLiteral("\"stallAfter\" must be a byte count"));
        rule.stallAfter = static_cast<qint64>(stallAfter.toDouble());
    }
    rule.malformedJson = json.value(QLatin1String("malformedJson")).toBool(false);

    const QJsonValue padBytes = json.value(QLatin1String("padBytes"));
    if (!padBytes.isUndefined()) {
        if (!padBytes.isDouble() || padBytes.toDouble() < 0 || padBytes.toDouble() > maxPadBytes)
            return fail(QStringLiteral("\"padBytes\" must be a byte count up to %1").arg(maxPadBytes));
        rule.padBytes = static_cast<qint64>(padBytes.toDouble());
    }
    const QJsonValue dripBytes = json.value(QLatin1String("dripBytes"));
    const QJsonValue dripEveryMs = json.value(QLatin1String("dripEveryMs"));
    // Size and interval mean nothing apart, so giving one without the other is an error.
    if (dripBytes.isUndefined() != dripEveryMs.isUndefined())
        return fail(QStringLiteral("\"dripBytes\" and \"dripEveryMs\" go together"));
    if (!dripBytes.isUndefined()) {
        if (!dripBytes.isDouble() || dripBytes.toDouble() < 1)
            return fail(QStringLiteral("\"dripBytes\" must be at least 1"));
        rule.dripBytes = static_cast<qint64>(dripBytes.toDouble());
        rule.dripEveryMs = dripEveryMs.toInt(-1);
        if (!dripEveryMs.isDouble() || rule.dripEveryMs < 1 || rule.dripEveryMs > maxDelayMs)
            return fail(QStringLiteral("\"dripEveryMs\" must be between 1 and %1").arg(maxDelayMs));
    }

    const QJsonValue transfer = json.value(QLatin1String("transfer"));
    if (!transfer.isUndefined()) {
        // A value that is not a string turns into an empty one here and ends in the error branch.
        const QString t = transfer.toString();
        if (t == QLatin1String("length"))
            rule.transfer = Transfer::Length;
        else if (t == QLatin1String("chunked"))
            rule.transfer = Transfer::Chunked;
        else if (t == QLatin1String("gzip"))
            rule.transfer = Transfer::Gzip;
        else
            return fail(QStringLiteral("\"transfer\" must be \"length\", \"chunked\" or \"gzip\""));
    }

    // HTTP clients quietly re-send a request whose connection closed before any answer (Qt does so
    // twice), so a single close would never be seen; a close rule therefore lasts until cleared
    // unless "times" says otherwise.
    if (rule.close)
        rule.remaining = -1;
    // Read after the default for "close" so that it can override it: {"close": true, "times": 2}
    // ends with 2 remaining, and "times": 0 is stored as -1, meaning no limit.
    const QJsonValue times = json.value(QLatin1String("times"));
    if (!times.isUndefined()) {
        const int n = times.toInt(-1);
        if (!times.isDouble() || n < 0)
            return fail(QStringLiteral("\"times\" must be 0 (until cleared) or a positive count"));
        rule.remaining = n == 0 ? -1 : n;
    }
    // A rule without effect would still match and use up requests that later rules should get.
    // {"path": "*", "times": 3} is refused, and so is a delay or padding of 0 on its own, while
    // "truncateAfter": 0 counts as a fault.
    if (!rule.status && !rule.close && !rule.truncate && rule.truncateAfter < 0 && rule.stallAfter < 0 &&
        !rule.malformedJson && rule.delayMs == 0 && !rule.transfer && rule.padBytes == 0 &&
        rule.dripBytes == 0)
        return fail(QStringLiteral("the fault does nothing"));
    return rule;
}

// Adds the live counters to the original description. None of these three names is an accepted key
// in fromJson, so they replace nothing the user wrote.
QJsonObject FaultRule::toJson() const {
    QJsonObject o = source;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("hits"), hits);
    o.insert(QStringLiteral("remaining"), remaining);
    return o;
}

// Any id already in the rule is overwritten. The counter is not reset by clear(), so an id is not
// handed out again later.
int FaultInjector::add(FaultRule rule) {
    rule.id = _nextId++;
    _rules.append(rule);
    return rule.id;
}

void FaultInjector::clear() {
    _rules.clear();
}

// The earliest added rule that matches wins, and at most one applies to a request. With "times":
// 2, remaining goes 2, 1, 0, after which the rule is passed over and a later match gets its turn.
// A negative count is never lowered. Spent rules stay in the list, so their hits can still be
// reported.
std::optional<FaultRule> FaultInjector::take(const HttpRequest &request) {
    for (qsizetype i = 0; i < _rules.size(); ++i) {
        FaultRule &rule = _rules[i];
        if (rule.remaining == 0)
            continue;
        if (!rule.method.isEmpty() && rule.method != request.method)
            continue;
        if (!rule.regex.match(request.path).hasMatch())
            continue;
        ++rule.hits;
        if (rule.remaining > 0)
            --rule.remaining;
        // The caller gets a copy taken after counting, so clearing the list does not affect it.
        return rule;
    }
    return std::nullopt;
}

QJsonArray FaultInjector::toJson() const {
    QJsonArray out;
    for (const FaultRule &rule : _rules)
        out.append(rule.toJson());
    return out;
}

// Without a status the answer is 500. An error with neither body nor content type gets a small
// JSON message, so a bare 404 carries text while a bare 204 stays empty.
HttpResponse FaultInjector::injectedAnswer(const FaultRule &rule) {
    HttpResponse r;
    r.status = rule.status.value_or(500);
    r.body = rule.body;
    QByteArray type = rule.contentType;
    if (rule.body.isEmpty() && rule.contentType.isEmpty() && r.status >= 400) {
        r.body = R"({"message":"Injected fault"})";
        type = "application/json";
    }
    if (!type.isEmpty())
        r.addHeader("Content-Type", type);
    return r;
}

void FaultInjector::shape(HttpResponse &response, const FaultRule &rule) {
    // Closing leaves no answer to shape, so it overrides all other settings of the rule.
    if (rule.close) {
        response.closeWithoutAnswer = true;
        return;
    }
    if (rule.malformedJson) {
        // The file path is cleared so that the response no longer points to a file beside the
        // broken body. Old content types are removed whatever their letter case, leaving the JSON
        // one alone.
        response.filePath.clear();
        response.headers.removeIf([](const auto &h) { return h.first.toLower() == "content-type"; });
        response.addHeader("Content-Type", "application/json");
        // Looks like the start of a real answer but never closes.
        response.body = R"({"ID": "malformed", "Name": [1, 2, {"Songs": tru)";
    }
    if (rule.transfer)
        response.transfer = *rule.transfer;
    // These three are copied even when the rule leaves them at zero, replacing what the response
    // held, whereas transfer is changed only if the rule names one.
    response.padBytes = rule.padBytes;
    response.dripBytes = rule.dripBytes;
    response.dripEveryMs = rule.dripEveryMs;
    // One way of cutting the answer short is applied: a stall comes before a byte count, and that
    // before cutting at half. A rule with "stallAfter": 100 and "truncateAfter": 50 therefore
    // stalls at 100.
    if (rule.stallAfter >= 0)
        response.stallAfter = rule.stallAfter;
    else if (rule.truncateAfter >= 0)
        response.truncateAfter = rule.truncateAfter;
    else if (rule.truncate)
        response.truncateHalf = true;
}

} // namespace orvelle::refserver

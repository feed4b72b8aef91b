#include "tests/host/support/TestPhone.h"

#include "core/codec/JSONText.h"
#include "core/model/CryptoHelper.h"
#include "tests/host/support/EventLoop.h"

#include <gtest/gtest.h>
#include <QtCore/QUrl>

namespace corvane {

// GoogleTest finds PrintTo by the argument's namespace, so both overloads have to stay in corvane,
// outside host_test, for failed comparisons to show JSON.
void PrintTo(const JSONValue& value, std::ostream* out) { *out << toJSONText(value).value_or("<not JSON>"); }

void PrintTo(const JSONObject& object, std::ostream* out) {
    *out << toJSONText(JSONValue(object)).value_or("<not JSON>");
}

}  // namespace corvane

namespace corvane::host_test {

namespace {

// Lives as long as the program, so resultOf and errorOf can return a reference to it on failure.
const JSONObject emptyObject;

// The view points into the frame's own string and must not outlive it. Empty is how the callers
// recognise a response, which carries no method.
std::string_view methodOf(const JSONValue& frame) {
    const JSONValue* method = frame.find("method");
    return method && method->isString() ? std::string_view(method->asString()) : std::string_view();
}

}  // namespace

TestPhone::TestPhone(std::uint16_t port) {
    // Connected before the socket opens, so that no early message, such as the challenge, is
    // missed.
    connect(&socket_, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
        auto parsed = parseJSON(text.toStdString());
        // Text that does not parse is kept as a plain string value, so it still holds its place in
        // the order.
        frames_.push_back(parsed ? std::move(*parsed) : JSONValue(text.toStdString()));
        taken_.push_back(false);
    });
    socket_.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
    // A refused connection ends the wait too; the constructor does not report which of the two
    // states it reached.
    waitUntil([this] {
        return socket_.state() == QAbstractSocket::ConnectedState ||
               socket_.state() == QAbstractSocket::UnconnectedState;
    });
}

TestPhone::~TestPhone() { socket_.abort(); }

bool TestPhone::waitForDisconnect(std::chrono::milliseconds timeout) {
    return waitUntil([this] { return socket_.state() == QAbstractSocket::UnconnectedState; }, timeout);
}

std::string TestPhone::request(std::string_view method, std::optional<JSONObject> params,
                               std::optional<std::string> id) {
    // The default is built even when the caller gives an id, so a number is used up each time:
    // after "r4" and one call with its own id, the next is "r6".
    const std::string requestID = id.value_or("r" + std::to_string(nextID_++));
    JSONObject frame{{"jsonrpc", "2.0"}, {"id", requestID}, {"method", std::string(method)}};
    if (params) frame.append("params", JSONValue(std::move(*params)));
    sendText(QByteArray::fromStdString(toJSONText(JSONValue(std::move(frame))).value()));
    return requestID;
}

void TestPhone::sendText(const QByteArray& text) { socket_.sendTextMessage(QString::fromUtf8(text)); }

void TestPhone::sendBinary(const QByteArray& bytes) { socket_.sendBinaryMessage(bytes); }

const JSONValue* TestPhone::waitFor(const std::function<bool(std::size_t)>& matches,
                                    std::chrono::milliseconds timeout) {
    std::optional<std::size_t> found;
    waitUntil(
        [&] {
            // Starts from the first frame at each check, so a match that arrived before the wait
            // began is found as well.
            for (std::size_t i = 0; i < frames_.size(); ++i) {
                if (!taken_[i] && matches(i)) {
                    found = i;
                    return true;
                }
            }
            return false;
        },
        timeout);
    if (!found) return nullptr;
    taken_[*found] = true;
    // Points into frames_, which grows as messages arrive; the callers copy the frame before
    // anything else can run the event loop.
    return &frames_[*found];
}

JSONValue TestPhone::response(const std::string& id, std::chrono::milliseconds timeout) {
    const JSONValue* frame = waitFor(
        [&](std::size_t i) {
            const JSONValue* frameID = frames_[i].find("id");
            // A frame with a method is not a response even if its id is the same.
            return methodOf(frames_[i]).empty() && frameID && frameID->isString() && frameID->asString() == id;
        },
        timeout);
    if (!frame) {
        ADD_FAILURE() << "no response to " << id;
        return {};
    }
    return *frame;
}

JSONValue TestPhone::responseWithoutID() {
    const JSONValue* frame = waitFor(
        [&](std::size_t i) {
            const JSONValue* frameID = frames_[i].find("id");
            // JSON-RPC answers with a null id when the request's own could not be read; a missing
            // id does not count here.
            return methodOf(frames_[i]).empty() && frameID && frameID->isNull();
        },
        phoneWaitBound);
    if (!frame) {
        ADD_FAILURE() << "no response without id";
        return {};
    }
    return *frame;
}

JSONObject TestPhone::notification(std::string_view method) {
    const JSONValue* frame = waitFor([&](std::size_t i) { return methodOf(frames_[i]) == method; }, phoneWaitBound);
    if (!frame) {
        ADD_FAILURE() << "no notification " << method;
        return {};
    }
    const JSONValue* params = frame->find("params");
    // Missing params and params that are no object both come back as an empty object.
    return params && params->isObject() ? params->asObject() : JSONObject{};
}

bool TestPhone::hasNotification(std::string_view method) const {
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        // Looks only at what has arrived, without waiting or taking, so a later notification call
        // still gets the frame.
        if (!taken_[i] && methodOf(frames_[i]) == method) return true;
    }
    return false;
}

bool TestPhone::hasResponse(const std::string& id) const {
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        const JSONValue* frameID = frames_[i].find("id");
        if (!taken_[i] && methodOf(frames_[i]).empty() && frameID && frameID->isString() && frameID->asString() == id)
            return true;
    }
    return false;
}

JSONObject TestPhone::authenticate(std::string_view code) {
    // Takes the challenge, so authenticating again needs a new one from the server.
    const JSONObject challenge = notification("event.auth_challenge");
    const JSONValue* nonce = challenge.find("nonce");
    if (!nonce || !nonce->isString()) {
        ADD_FAILURE() << "challenge without nonce";
        return {};
    }
    const std::string id = request(
        "client.authenticate", JSONObject{{"response", CryptoHelper::computeAuthResponse(nonce->asString(), code)}});
    // resultOf refers into the temporary response; returning by value copies the object before
    // that temporary goes.
    return resultOf(response(id));
}

std::optional<std::string> TestPhone::lastNonce() const {
    // Searches from the newest frame and ignores taken_, so the nonce is still found after
    // authenticate has taken its challenge.
    for (auto frame = frames_.rbegin(); frame != frames_.rend(); ++frame) {
        if (methodOf(*frame) != "event.auth_challenge") continue;
        const JSONValue* nonce = frame->find("params")->find("nonce");
        return nonce->asString();
    }
    return std::nullopt;
}

std::vector<std::string> TestPhone::frameKinds() const {
    std::vector<std::string> kinds;
    for (const JSONValue& frame : frames_) {
        const std::string_view method = methodOf(frame);
        // Whatever has no method counts as a response, including text that did not parse.
        kinds.emplace_back(method.empty() ? "response" : method);
    }
    return kinds;
}

const JSONObject& resultOf(const JSONValue& response) {
    const JSONValue* result = response.find("result");
    if (!result || !result->isObject()) {
        ADD_FAILURE() << "no result in " << toJSONText(response).value_or("<not JSON>");
        return emptyObject;
    }
    // Refers into the response passed in, so a caller keeping the reference must keep that
    // response alive.
    return result->asObject();
}

const JSONObject& errorOf(const JSONValue& response) {
    const JSONValue* error = response.find("error");
    if (!error || !error->isObject()) {
        ADD_FAILURE() << "no error in " << toJSONText(response).value_or("<not JSON>");
        return emptyObject;
    }
    return error->asObject();
}

}  // namespace corvane::host_test

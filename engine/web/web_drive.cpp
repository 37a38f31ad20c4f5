#include "engine/web/web_drive.h"

#include "engine/channel_commands.h"

WebDrive::WebDrive(iNotificationListener& listener, iWebHost& host, FrameTrace trace)
    : link_(host, trace),
      protocol_(listener, link_, trace),
      dispatcher_(listener, link_, protocol_, path_) {}

void WebDrive::dispatch(const channel::CommandMessage& message) {
    dispatcher_.dispatch(message.bytes, message.length);
}

void WebDrive::onHeartBeat() {
    dispatch(channel::tickMessage());
}

void WebDrive::setFile(const WideChar* path) {
    path_.store(path);
    dispatch(channel::loadFileMessage());
}

void WebDrive::connect(uint32_t port, uint32_t speedMode, uint32_t dataFile) {
    dispatch(channel::connectMessage(port, speedMode, dataFile));
}

void WebDrive::disconnect() {
    dispatch(channel::bareCommandMessage(channel::kDisconnect));
}

void WebDrive::startUpload() {
    dispatch(channel::bareCommandMessage(channel::kStartUpload));
}

void WebDrive::sendCommand6() {
    dispatch(channel::bareCommandMessage(channel::kCommand6));
}

void WebDrive::sendCommand7() {
    dispatch(channel::bareCommandMessage(channel::kCommand7));
}

void WebDrive::received(const uint8_t* bytes, size_t count) {
    channel::forEachDataMessage(bytes, count, [this](const uint8_t* message, size_t length) {
        dispatcher_.dispatch(message, length);
    });
}

void WebDrive::portLost() {
    link_.markLost();
}

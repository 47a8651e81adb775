#include "service/tray_service.h"

namespace voxaly {

TrayService &TrayService::instance()
{
    static TrayService *service = new TrayService;
    return *service;
}

QCoro::Task<> TrayService::init()
{
    co_return;
}

} // namespace voxaly

/*
 * Keeps the single service pointer that callers share; installing replaces it without deleting the
 * old service.
 */
#include "textfile/EncodingService.h"

namespace kelvora {
namespace {

EncodingService* installedService = nullptr;

}  // namespace

EncodingService* CurrentEncodingService() { return installedService; }

void InstallEncodingService(EncodingService* service) { installedService = service; }

}  // namespace kelvora

// The handlers of `kvtool serve`'s routes, one per endpoint; KvServeRouteTable lists which
// method and path each answers. A handler of a route whose path names a camera finds its key in
// request.key, checked; the other parts of the path a pattern takes are in request.params.
#ifndef KV_SERVE_ROUTES_H
#define KV_SERVE_ROUTES_H

#include "KvServeHttp.h"
#include "KvServeServer.h"

#include <functional>
#include <string>

using KvServeHandler = void (*)(KvServeState& state, const KvServeRequest& request, KvServeResponse& response);

// The page (KvServeRoutes.cpp).
void KvServePage(KvServeState& state, const KvServeRequest& request, KvServeResponse& response);
// The cameras, each through the driver thread but the list, read from the last discovery.
void KvServeListCameras(KvServeState& state, const KvServeRequest& request, KvServeResponse& response);
void KvServeDiscoverCameras(KvServeState& state, const KvServeRequest& request, KvServeResponse& response);
void KvServeCameraInfo(KvServeState& state, const KvServeRequest& request, KvServeResponse& response);
void KvServeCameraParameters(KvServeState& state, const KvServeRequest& request, KvServeResponse& response);
void KvServeSetCameraParameters(KvServeState& state, const KvServeRequest& request, KvServeResponse& response);
void KvServeCameraCommand(KvServeState& state, const KvServeRequest& request, KvServeResponse& response);
void KvServeCameraStatus(KvServeState& state, const KvServeRequest& request, KvServeResponse& response);
void KvServeReadEeprom(KvServeState& state, const KvServeRequest& request, KvServeResponse& response);
void KvServeWriteEeprom(KvServeState& state, const KvServeRequest& request, KvServeResponse& response);
void KvServeCloseCamera(KvServeState& state, const KvServeRequest& request, KvServeResponse& response);
// The server itself.
void KvServeServerState(KvServeState& state, const KvServeRequest& request, KvServeResponse& response);
void KvServeTraceState(KvServeState& state, const KvServeRequest& request, KvServeResponse& response);
void KvServeSetTrace(KvServeState& state, const KvServeRequest& request, KvServeResponse& response);
void KvServeShutdown(KvServeState& state, const KvServeRequest& request, KvServeResponse& response);

// The jobs (KvServeJobRoutes.cpp, KvServeExport.cpp).
void KvServeStartCorrection(KvServeState& state, const KvServeRequest& request, KvServeResponse& response);
void KvServeStartExport(KvServeState& state, const KvServeRequest& request, KvServeResponse& response);
void KvServeStartSelftest(KvServeState& state, const KvServeRequest& request, KvServeResponse& response);
void KvServeStartDoctor(KvServeState& state, const KvServeRequest& request, KvServeResponse& response);
void KvServeListJobs(KvServeState& state, const KvServeRequest& request, KvServeResponse& response);
void KvServeDescribeJob(KvServeState& state, const KvServeRequest& request, KvServeResponse& response);
void KvServeCancelJob(KvServeState& state, const KvServeRequest& request, KvServeResponse& response);
void KvServeJobFile(KvServeState& state, const KvServeRequest& request, KvServeResponse& response);
void KvServeListFiles(KvServeState& state, const KvServeRequest& request, KvServeResponse& response);

// What every job route does once its request is checked: makes the job of `kind`, queues `work`
// on the driver thread (`what` names it there) through KvServePostJob, to run unless the job is
// cancelled before it starts (what it throws fails the job), and answers 202 with where to follow
// the job.
void KvServeStartJob(KvServeState& state, KvServeResponse& response, const std::string& kind, const std::string& what,
                     std::function<void(KvServeJob& job)> work);

#endif

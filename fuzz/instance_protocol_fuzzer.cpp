// Feeds arbitrary bytes to the running copy's side of the pipe: cut into frames in pieces of
// every size, each frame read as a request and as an answer. Whatever comes in, nothing
// crashes, a request that is read encodes back to itself (StartWhen's parameters are read or
// refused with a reason), and an answer's schedule reads and prints.
#include "FuzzCheck.h"
#include "InstanceProtocol.h"
#include "StartWhenParameters.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

using namespace veltrano;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, static_cast<qsizetype>(size - 1));
    // The first byte chooses the size of the pieces the bytes arrive in.
    const qsizetype piece = data[0] % 16 + 1;
    FrameReader reader;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        reader.append(bytes.mid(at, piece));
        while (const std::optional<QByteArray> payload = reader.next()) {
            check(payload->size() <= MaxFrameBytes);
            if (const std::optional<InstanceRequest> request = DecodeRequest(*payload)) {
                const QByteArray again = EncodeRequest(*request);
                check(DecodeRequest(again.mid(4)) == request);
                QString problem;
                if (request->call == InstanceCall::StartWhen && !ReadConditionStart(request->start, &problem))
                    check(!problem.isEmpty() && ConditionStartRefusal(problem).status == CommandLineRefused);
            }
            if (const std::optional<InstanceAnswer> answer = DecodeAnswer(*payload)) {
                check(answer->status >= 0 && answer->status <= 255);
                check(!ScheduleText(ScheduleFromMap(answer->schedule)).isEmpty());
            }
        }
        if (reader.failed())
            break;
    }
    return 0;
}

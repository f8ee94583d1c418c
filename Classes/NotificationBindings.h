#pragma once
// The shell's script bodies of TorvoEngine.iOS.LocalNotification, RemoteNotification and
// NotificationServices over the notification services.
void RegisterNotificationBindings();
void InstallNotificationBindings();

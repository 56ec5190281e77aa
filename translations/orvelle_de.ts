<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>AboutDialog</name>
    <message>
        <source>v%1</source>
        <translation>v%1</translation>
    </message>
    <message>
        <source>A music player for your own music server.</source>
        <translation>Ein Musikplayer für Ihren eigenen Musikserver.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Keyboard shortcuts</source>
        <translation>Tastenkürzel</translation>
    </message>
    <message>
        <source>Space</source>
        <translation>Leertaste</translation>
    </message>
    <message>
        <source>Play or pause</source>
        <translation>Abspielen oder pausieren</translation>
    </message>
    <message>
        <source>Ctrl+Right</source>
        <translation>Strg+Rechts</translation>
    </message>
    <message>
        <source>Next song</source>
        <translation>Nächster Titel</translation>
    </message>
    <message>
        <source>Ctrl+Left</source>
        <translation>Strg+Links</translation>
    </message>
    <message>
        <source>Previous song</source>
        <translation>Vorheriger Titel</translation>
    </message>
    <message>
        <source>Media keys</source>
        <translation>Medientasten</translation>
    </message>
    <message>
        <source>Play, pause, next and previous</source>
        <translation>Abspielen, Pause, nächster und vorheriger Titel</translation>
    </message>
    <message>
        <source>Ctrl+F</source>
        <translation>Strg+F</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Esc</source>
        <translation>Esc</translation>
    </message>
    <message>
        <source>Back, or close the player</source>
        <translation>Zurück oder Player schließen</translation>
    </message>
    <message>
        <source>Ctrl+Q</source>
        <translation>Strg+Q</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>About %1</source>
        <translation>Über %1</translation>
    </message>
</context>
<context>
    <name>AppBar</name>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
</context>
<context>
    <name>ArtworkRepository</name>
    <message>
        <source>Failed to get artwork: </source>
        <translation>Cover konnte nicht geladen werden: </translation>
    </message>
    <message>
        <source>Failed to get artwork: cancelled</source>
        <translation>Cover konnte nicht geladen werden: abgebrochen</translation>
    </message>
</context>
<context>
    <name>AudioDecoder</name>
    <message>
        <source>The audio decoder cannot be loaded (%1)</source>
        <translation>Der Audio-Decoder kann nicht geladen werden (%1)</translation>
    </message>
</context>
<context>
    <name>AuthApi</name>
    <message>
        <source>Invalid login answer: not a JSON object</source>
        <translation>Ungültige Antwort auf die Anmeldung: kein JSON-Objekt</translation>
    </message>
    <message>
        <source>Invalid login answer: &quot;%1&quot; is not a text</source>
        <translation>Ungültige Antwort auf die Anmeldung: „%1“ ist kein Text</translation>
    </message>
    <message>
        <source>Invalid login answer: &quot;token&quot; holds characters a header cannot carry</source>
        <translation>Ungültige Antwort auf die Anmeldung: „token“ enthält Zeichen, die in keinem Header stehen dürfen</translation>
    </message>
    <message>
        <source>Invalid username or password</source>
        <translation>Benutzername oder Passwort ist falsch</translation>
    </message>
    <message>
        <source>Network error: </source>
        <translation>Netzwerkfehler: </translation>
    </message>
    <message>
        <source>Invalid login answer: </source>
        <translation>Ungültige Antwort auf die Anmeldung: </translation>
    </message>
</context>
<context>
    <name>AuthCubit</name>
    <message>
        <source>Could not log out: %1</source>
        <translation>Abmelden nicht möglich: %1</translation>
    </message>
</context>
<context>
    <name>AuthRepository</name>
    <message>
        <source>Cannot store the login token in the keyring: </source>
        <translation>Das Anmelde-Token kann nicht im Schlüsselbund gespeichert werden: </translation>
    </message>
    <message>
        <source>Cannot save the login: </source>
        <translation>Die Anmeldung kann nicht gespeichert werden: </translation>
    </message>
    <message>
        <source>The desktop keyring did not give the login token; unlock the keyring or log in again</source>
        <translation>Der Schlüsselbund hat das Anmelde-Token nicht herausgegeben; entsperren Sie den Schlüsselbund oder melden Sie sich erneut an</translation>
    </message>
    <message>
        <source>The stored login cannot be read; log in again</source>
        <translation>Die gespeicherte Anmeldung kann nicht gelesen werden; melden Sie sich erneut an</translation>
    </message>
    <message>
        <source>The stored login token is not valid; log in again</source>
        <translation>Das gespeicherte Anmelde-Token ist ungültig; melden Sie sich erneut an</translation>
    </message>
</context>
<context>
    <name>CategorySelector</name>
    <message>
        <source>Request Category</source>
        <translation>Kategorie des Wunsches</translation>
    </message>
</context>
<context>
    <name>ConfirmDialog</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>DownloadApi</name>
    <message>
        <source>The server did not send audio</source>
        <translation>Der Server hat keine Audiodaten gesendet</translation>
    </message>
    <message>
        <source>The audio decoder cannot be loaded (%1)</source>
        <translation>Der Audio-Decoder kann nicht geladen werden (%1)</translation>
    </message>
</context>
<context>
    <name>DownloadIndicator</name>
    <message>
        <source>Downloaded</source>
        <translation>Heruntergeladen</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Herunterladen</translation>
    </message>
    <message>
        <source>Downloading %1 %</source>
        <translation>Wird heruntergeladen: %1 %</translation>
    </message>
    <message>
        <source>Downloading</source>
        <translation>Wird heruntergeladen</translation>
    </message>
    <message>
        <source>Queued</source>
        <translation>In der Warteschlange</translation>
    </message>
    <message>
        <source>Download failed</source>
        <translation>Download fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>DownloadRepository</name>
    <message>
        <source>Refusing unsafe file name &quot;%1&quot;</source>
        <translation>Unsicherer Dateiname „%1“ abgelehnt</translation>
    </message>
    <message>
        <source>Cannot create the download folder %1</source>
        <translation>Der Download-Ordner %1 kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>Cannot delete %1: it is a folder</source>
        <translation>%1 kann nicht gelöscht werden: Es ist ein Ordner</translation>
    </message>
    <message>
        <source>Cannot delete %1: %2</source>
        <translation>%1 kann nicht gelöscht werden: %2</translation>
    </message>
</context>
<context>
    <name>DownloadedSongsScreen</name>
    <message>
        <source>Removed from downloads</source>
        <translation>Aus den Downloads entfernt</translation>
    </message>
    <message>
        <source>Could not remove the file from the downloads.</source>
        <translation>Die Datei konnte nicht aus den Downloads entfernt werden.</translation>
    </message>
    <message>
        <source>Downloaded songs</source>
        <translation>Heruntergeladene Titel</translation>
    </message>
    <message>
        <source>No downloaded songs</source>
        <translation>Keine heruntergeladenen Titel</translation>
    </message>
    <message>
        <source>1 song, %1</source>
        <translation>1 Titel, %1</translation>
    </message>
    <message>
        <source>%1 songs, %2</source>
        <translation>%1 Titel, %2</translation>
    </message>
    <message>
        <source>Remove download</source>
        <translation>Download entfernen</translation>
    </message>
    <message>
        <source>Now playing</source>
        <translation>Wird gespielt</translation>
    </message>
</context>
<context>
    <name>ErrorMessage</name>
    <message>
        <source>Cannot reach the server</source>
        <translation>Der Server ist nicht erreichbar</translation>
    </message>
    <message>
        <source>The server refused the request</source>
        <translation>Der Server hat die Anfrage abgelehnt</translation>
    </message>
    <message>
        <source>Your login has expired</source>
        <translation>Deine Anmeldung ist abgelaufen</translation>
    </message>
    <message>
        <source>The server sent something unexpected</source>
        <translation>Der Server hat etwas Unerwartetes gesendet</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Erneut versuchen</translation>
    </message>
</context>
<context>
    <name>EulaScreen</name>
    <message>
        <source>1. Nature of the Service</source>
        <translation>1. Art des Dienstes</translation>
    </message>
    <message>
        <source>Orvelle (&quot;the Software&quot;) is a neutral technology platform for streaming and managing self-hosted media libraries. It works only as a client interface: its developers do not host, index, provide or control any media content.</source>
        <translation>Orvelle („die Software“) ist eine neutrale technische Plattform zum Streamen und Verwalten selbst gehosteter Medienbibliotheken. Sie dient ausschließlich als Client-Oberfläche: Ihre Entwickler hosten, indexieren, liefern oder kontrollieren keinerlei Medieninhalte.</translation>
    </message>
    <message>
        <source>2. User Responsibility &amp; Copyright Compliance</source>
        <translation>2. Verantwortung des Nutzers und Einhaltung des Urheberrechts</translation>
    </message>
    <message>
        <source>The Software relies entirely on the server addresses and credentials you enter. By entering a server address and using any content through the Software, you warrant that:

• you own or administer the server you connect to;
• you hold the copyright, or a valid licence, for every media file stored on and streamed from that server;
• your use complies with the copyright laws of your jurisdiction.</source>
        <translation>Die Software stützt sich ausschließlich auf die Serveradressen und Zugangsdaten, die Sie eingeben. Indem Sie eine Serveradresse eingeben und Inhalte über die Software nutzen, versichern Sie, dass

• Sie den Server, mit dem Sie sich verbinden, besitzen oder verwalten;
• Sie für jede Mediendatei, die auf diesem Server liegt und von ihm gestreamt wird, das Urheberrecht oder eine gültige Lizenz besitzen;
• Ihre Nutzung dem Urheberrecht Ihrer Rechtsordnung entspricht.</translation>
    </message>
    <message>
        <source>3. Prohibition of Copyright Infringement (Piracy)</source>
        <translation>3. Verbot von Urheberrechtsverletzungen (Piraterie)</translation>
    </message>
    <message>
        <source>The developers condemn piracy. The Software is meant only for playing content that was acquired legally, such as copies of media you physically own and authorised digital purchases.

• Prohibited acts: using the Software to reach public trackers, illegal file dumps or any repository of content that you do not own.
• Zero tolerance: where technically feasible, support or access may be withdrawn from users known to use the Software to distribute or consume content illegally.</source>
        <translation>Die Entwickler verurteilen Piraterie. Die Software ist nur zum Abspielen rechtmäßig erworbener Inhalte gedacht, etwa Kopien von Medien, die Sie physisch besitzen, und rechtmäßige digitale Käufe.

• Verboten ist, mit der Software öffentliche Tracker, illegale Dateisammlungen oder andere Quellen von Inhalten zu erreichen, die Ihnen nicht gehören.
• Null Toleranz: Soweit technisch möglich, kann Nutzern, von denen bekannt ist, dass sie mit der Software Inhalte illegal verbreiten oder konsumieren, die Unterstützung oder der Zugang entzogen werden.</translation>
    </message>
    <message>
        <source>4. Indemnification</source>
        <translation>4. Freistellung</translation>
    </message>
    <message>
        <source>You agree to indemnify and hold harmless the developers, their contributors and affiliates from all claims, damages, legal fees and liabilities arising from your use of the Software, in particular claims of copyright infringement, unauthorised distribution or violation of intellectual property laws.</source>
        <translation>Sie verpflichten sich, die Entwickler, ihre Mitwirkenden und mit ihnen verbundene Personen von allen Ansprüchen, Schäden, Rechtskosten und Verbindlichkeiten freizustellen, die aus Ihrer Nutzung der Software entstehen, insbesondere von Ansprüchen wegen Urheberrechtsverletzung, unerlaubter Verbreitung oder Verletzung von Gesetzen zum Schutz geistigen Eigentums.</translation>
    </message>
    <message>
        <source>5. No Warranty</source>
        <translation>5. Keine Gewährleistung</translation>
    </message>
    <message>
        <source>The Software is provided &quot;as is&quot;, without warranty of any kind. The developers make no statement about whether a particular use is lawful in a particular jurisdiction; it is your responsibility to make sure that your self-hosting setup complies with local laws.</source>
        <translation>Die Software wird „wie besehen“ und ohne jede Gewährleistung bereitgestellt. Die Entwickler treffen keine Aussage darüber, ob eine bestimmte Nutzung in einer bestimmten Rechtsordnung zulässig ist; Sie selbst sind dafür verantwortlich, dass Ihre selbst gehostete Einrichtung den örtlichen Gesetzen entspricht.</translation>
    </message>
    <message>
        <source>Legal</source>
        <translation>Rechtliches</translation>
    </message>
    <message>
        <source>Legal Disclaimer &amp; Terms of Use</source>
        <translation>Rechtlicher Hinweis und Nutzungsbedingungen</translation>
    </message>
    <message>
        <source>End-User License Agreement (EULA)</source>
        <translation>Endbenutzer-Lizenzvertrag (EULA)</translation>
    </message>
    <message>
        <source>I Understand and Agree</source>
        <translation>Verstanden und einverstanden</translation>
    </message>
</context>
<context>
    <name>ExpiredLoginBanner</name>
    <message>
        <source>Logged in successfully as %1</source>
        <translation>Angemeldet als %1</translation>
    </message>
    <message>
        <source>Your login has expired</source>
        <translation>Deine Anmeldung ist abgelaufen</translation>
    </message>
    <message>
        <source>Log in again</source>
        <translation>Erneut anmelden</translation>
    </message>
</context>
<context>
    <name>FolderOptionsScreen</name>
    <message>
        <source>Folder options</source>
        <translation>Ordneroptionen</translation>
    </message>
    <message>
        <source>Rename Folder</source>
        <translation>Ordner umbenennen</translation>
    </message>
    <message>
        <source>Move to Folder</source>
        <translation>In Ordner verschieben</translation>
    </message>
    <message>
        <source>Delete Folder</source>
        <translation>Ordner löschen</translation>
    </message>
    <message>
        <source>Folder name</source>
        <translation>Ordnername</translation>
    </message>
    <message>
        <source>Are you sure you want to delete &quot;%1&quot;? This will also delete all playlists and folders inside it. This action cannot be undone.</source>
        <translation>Möchten Sie „%1“ wirklich löschen? Dabei werden auch alle Playlists und Ordner darin gelöscht. Das kann nicht rückgängig gemacht werden.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
</context>
<context>
    <name>FullPlayerContent</name>
    <message>
        <source>Close player</source>
        <translation>Player schließen</translation>
    </message>
    <message>
        <source>Unknown Title</source>
        <translation>Unbekannter Titel</translation>
    </message>
    <message>
        <source>Unknown Artist</source>
        <translation>Unbekannter Interpret</translation>
    </message>
    <message>
        <source>Up next</source>
        <translation>Als Nächstes</translation>
    </message>
    <message>
        <source>Downloading…</source>
        <translation>Wird heruntergeladen…</translation>
    </message>
</context>
<context>
    <name>InvalidLinkPage</name>
    <message>
        <source>Invalid link.</source>
        <translation>Ungültiger Link.</translation>
    </message>
</context>
<context>
    <name>Keychain</name>
    <message>
        <source>Access to the desktop keyring was denied</source>
        <translation>Der Zugriff auf den Schlüsselbund wurde verweigert</translation>
    </message>
    <message>
        <source>The entry could not be removed from the desktop keyring</source>
        <translation>Der Eintrag konnte nicht aus dem Schlüsselbund entfernt werden</translation>
    </message>
    <message>
        <source>The desktop keyring is not available</source>
        <translation>Der Schlüsselbund ist nicht verfügbar</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Anmeldung</translation>
    </message>
    <message>
        <source>the desktop keyring has no default keyring, and none was created</source>
        <translation>der Schlüsselbund hat keinen Standardschlüsselbund, und es wurde keiner angelegt</translation>
    </message>
    <message>
        <source>the default keyring is locked, and it was not unlocked</source>
        <translation>der Standardschlüsselbund ist gesperrt und wurde nicht entsperrt</translation>
    </message>
    <message>
        <source>No unlocked keyring is available: %1</source>
        <translation>Kein entsperrter Schlüsselbund verfügbar: %1</translation>
    </message>
</context>
<context>
    <name>LibraryRowWidget</name>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Playlist</source>
        <translation>Playlist</translation>
    </message>
</context>
<context>
    <name>LibraryScreen</name>
    <message>
        <source>Select Folder</source>
        <translation>Ordner auswählen</translation>
    </message>
    <message>
        <source>Select Playlist</source>
        <translation>Playlist auswählen</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Library</source>
        <translation>Bibliothek</translation>
    </message>
    <message>
        <source>Create playlist or folder</source>
        <translation>Playlist oder Ordner erstellen</translation>
    </message>
    <message>
        <source>Please log in to view your library.</source>
        <translation>Melden Sie sich an, um Ihre Bibliothek zu sehen.</translation>
    </message>
    <message>
        <source>Loading</source>
        <translation>Wird geladen</translation>
    </message>
    <message>
        <source>Error: </source>
        <translation>Fehler: </translation>
    </message>
    <message>
        <source>Folder not found</source>
        <translation>Ordner nicht gefunden</translation>
    </message>
    <message>
        <source>Woah, such empty!</source>
        <translation>Huch, hier ist ja gar nichts!</translation>
    </message>
    <message>
        <source>Move Here</source>
        <translation>Hierher verschieben</translation>
    </message>
    <message>
        <source>Downloaded songs</source>
        <translation>Heruntergeladene Titel</translation>
    </message>
    <message>
        <source>1 song on this computer</source>
        <translation>1 Titel auf diesem Computer</translation>
    </message>
    <message>
        <source>%1 songs on this computer</source>
        <translation>%1 Titel auf diesem Computer</translation>
    </message>
    <message>
        <source>Added to %1</source>
        <translation>Zu %1 hinzugefügt</translation>
    </message>
    <message>
        <source>Folder options</source>
        <translation>Ordneroptionen</translation>
    </message>
    <message>
        <source>Playlist options</source>
        <translation>Playlist-Optionen</translation>
    </message>
</context>
<context>
    <name>LoginDialog</name>
    <message>
        <source>Log in</source>
        <translation>Anmelden</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Benutzername</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>MiniPlayerContent</name>
    <message>
        <source>Unknown Title</source>
        <translation>Unbekannter Titel</translation>
    </message>
    <message>
        <source>Unknown Artist</source>
        <translation>Unbekannter Interpret</translation>
    </message>
    <message>
        <source>Downloading…</source>
        <translation>Wird heruntergeladen…</translation>
    </message>
</context>
<context>
    <name>MusicPlayer</name>
    <message>
        <source>Player</source>
        <translation>Player</translation>
    </message>
    <message>
        <source>Open player</source>
        <translation>Player öffnen</translation>
    </message>
    <message>
        <source>%1 by %2</source>
        <translation>%1 von %2</translation>
    </message>
</context>
<context>
    <name>MusicPlayerSlider</name>
    <message>
        <source>Seek</source>
        <translation>Wiedergabeposition</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
</context>
<context>
    <name>NavBar</name>
    <message>
        <source>Pages</source>
        <translation>Seiten</translation>
    </message>
</context>
<context>
    <name>NoIdPage</name>
    <message>
        <source>No ID</source>
        <translation>Keine ID</translation>
    </message>
</context>
<context>
    <name>NotFoundPage</name>
    <message>
        <source>Page not found</source>
        <translation>Seite nicht gefunden</translation>
    </message>
    <message>
        <source>Nothing lives at this address.</source>
        <translation>Unter dieser Adresse gibt es nichts.</translation>
    </message>
    <message>
        <source>Go to Library</source>
        <translation>Zur Bibliothek</translation>
    </message>
</context>
<context>
    <name>OfflineBanner</name>
    <message>
        <source>Offline — your library as of %1</source>
        <translation>Offline – Ihre Bibliothek, Stand %1</translation>
    </message>
</context>
<context>
    <name>OfflineLibrary</name>
    <message>
        <source>You are offline</source>
        <translation>Sie sind offline</translation>
    </message>
</context>
<context>
    <name>PlayPauseButton</name>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
</context>
<context>
    <name>PlaylistAndFolderCreationScreen</name>
    <message>
        <source>New Playlist</source>
        <translation>Neue Playlist</translation>
    </message>
    <message>
        <source>New Folder</source>
        <translation>Neuer Ordner</translation>
    </message>
    <message>
        <source>Create</source>
        <translation>Erstellen</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
</context>
<context>
    <name>PlaylistApi</name>
    <message>
        <source>Failed to load playlist: </source>
        <translation>Playlist konnte nicht geladen werden: </translation>
    </message>
    <message>
        <source>Error fetching playlist: </source>
        <translation>Fehler beim Abrufen der Playlist: </translation>
    </message>
</context>
<context>
    <name>PlaylistHeader</name>
    <message>
        <source>You</source>
        <translation>Sie</translation>
    </message>
    <message>
        <source>Owner: %1</source>
        <translation>Besitzer: %1</translation>
    </message>
    <message>
        <source>Playlist options</source>
        <translation>Playlist-Optionen</translation>
    </message>
    <message>
        <source>Downloading %1 of %2</source>
        <translation>Lade %1 von %2 herunter</translation>
    </message>
    <message>
        <source>Cancel the remaining downloads</source>
        <translation>Restliche Downloads abbrechen</translation>
    </message>
</context>
<context>
    <name>PlaylistOptionsScreen</name>
    <message>
        <source>Playlist options</source>
        <translation>Playlist-Optionen</translation>
    </message>
    <message>
        <source>Rename Playlist</source>
        <translation>Playlist umbenennen</translation>
    </message>
    <message>
        <source>Delete Playlist</source>
        <translation>Playlist löschen</translation>
    </message>
    <message>
        <source>Share Playlist</source>
        <translation>Playlist teilen</translation>
    </message>
    <message>
        <source>Move Playlist</source>
        <translation>Playlist verschieben</translation>
    </message>
    <message>
        <source>Download All</source>
        <translation>Alle herunterladen</translation>
    </message>
    <message>
        <source>Playlist name</source>
        <translation>Name der Playlist</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this playlist? This action cannot be undone.</source>
        <translation>Möchten Sie diese Playlist wirklich löschen? Das kann nicht rückgängig gemacht werden.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
</context>
<context>
    <name>PlaylistRepository</name>
    <message>
        <source>User not logged in</source>
        <translation>Nicht angemeldet</translation>
    </message>
</context>
<context>
    <name>PlaylistScreen</name>
    <message>
        <source>Playlist</source>
        <translation>Playlist</translation>
    </message>
    <message>
        <source>Loading</source>
        <translation>Wird geladen</translation>
    </message>
    <message>
        <source>Songs</source>
        <translation>Titel</translation>
    </message>
</context>
<context>
    <name>PlaylistsApi</name>
    <message>
        <source>Error parsing: </source>
        <translation>Fehler beim Lesen der Antwort: </translation>
    </message>
    <message>
        <source>Failed to create playlist: </source>
        <translation>Playlist konnte nicht erstellt werden: </translation>
    </message>
    <message>
        <source>Error creating playlist: </source>
        <translation>Fehler beim Erstellen der Playlist: </translation>
    </message>
    <message>
        <source>Failed to create playlist folder: </source>
        <translation>Ordner konnte nicht erstellt werden: </translation>
    </message>
    <message>
        <source>Error creating playlist folder: </source>
        <translation>Fehler beim Erstellen des Ordners: </translation>
    </message>
    <message>
        <source>Failed to rename playlist: </source>
        <translation>Playlist konnte nicht umbenannt werden: </translation>
    </message>
    <message>
        <source>Error renaming playlist: </source>
        <translation>Fehler beim Umbenennen der Playlist: </translation>
    </message>
    <message>
        <source>Failed to rename folder: </source>
        <translation>Ordner konnte nicht umbenannt werden: </translation>
    </message>
    <message>
        <source>Error renaming folder: </source>
        <translation>Fehler beim Umbenennen des Ordners: </translation>
    </message>
    <message>
        <source>Failed to move playlist: </source>
        <translation>Playlist konnte nicht verschoben werden: </translation>
    </message>
    <message>
        <source>Error moving playlist: </source>
        <translation>Fehler beim Verschieben der Playlist: </translation>
    </message>
    <message>
        <source>Failed to move folder: </source>
        <translation>Ordner konnte nicht verschoben werden: </translation>
    </message>
    <message>
        <source>Error moving folder: </source>
        <translation>Fehler beim Verschieben des Ordners: </translation>
    </message>
    <message>
        <source>Failed to delete playlist: </source>
        <translation>Playlist konnte nicht gelöscht werden: </translation>
    </message>
    <message>
        <source>Error deleting playlist: </source>
        <translation>Fehler beim Löschen der Playlist: </translation>
    </message>
    <message>
        <source>Failed to delete folder: </source>
        <translation>Ordner konnte nicht gelöscht werden: </translation>
    </message>
    <message>
        <source>Error deleting folder: </source>
        <translation>Fehler beim Löschen des Ordners: </translation>
    </message>
    <message>
        <source>Failed to add song: </source>
        <translation>Titel konnte nicht hinzugefügt werden: </translation>
    </message>
    <message>
        <source>Error adding song to playlist: </source>
        <translation>Fehler beim Hinzufügen des Titels zur Playlist: </translation>
    </message>
    <message>
        <source>Failed to remove song: </source>
        <translation>Titel konnte nicht entfernt werden: </translation>
    </message>
    <message>
        <source>Error removing song from playlist: </source>
        <translation>Fehler beim Entfernen des Titels aus der Playlist: </translation>
    </message>
</context>
<context>
    <name>PlaylistsCubit</name>
    <message>
        <source>Library not loaded</source>
        <translation>Bibliothek nicht geladen</translation>
    </message>
    <message>
        <source>Invalid parent folder</source>
        <translation>Ungültiger übergeordneter Ordner</translation>
    </message>
    <message>
        <source>List not loaded</source>
        <translation>Liste nicht geladen</translation>
    </message>
    <message>
        <source>Cannot reach the server</source>
        <translation>Der Server ist nicht erreichbar</translation>
    </message>
    <message>
        <source>The server refused the request</source>
        <translation>Der Server hat die Anfrage abgelehnt</translation>
    </message>
    <message>
        <source>Your login has expired</source>
        <translation>Deine Anmeldung ist abgelaufen</translation>
    </message>
    <message>
        <source>The server sent something unexpected</source>
        <translation>Der Server hat etwas Unerwartetes gesendet</translation>
    </message>
</context>
<context>
    <name>PlaylistsRepository</name>
    <message>
        <source>User not logged in</source>
        <translation>Nicht angemeldet</translation>
    </message>
</context>
<context>
    <name>RenameDialog</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Umbenennen</translation>
    </message>
</context>
<context>
    <name>RequestsApi</name>
    <message>
        <source>Failed to submit request</source>
        <translation>Der Wunsch konnte nicht gesendet werden</translation>
    </message>
</context>
<context>
    <name>RequestsCubit</name>
    <message>
        <source>An unexpected error occurred</source>
        <translation>Ein unerwarteter Fehler ist aufgetreten</translation>
    </message>
</context>
<context>
    <name>RequestsRepository</name>
    <message>
        <source>An unexpected error occurred</source>
        <translation>Ein unerwarteter Fehler ist aufgetreten</translation>
    </message>
</context>
<context>
    <name>RequestsScreen</name>
    <message>
        <source>Request</source>
        <translation>Wünsche</translation>
    </message>
    <message>
        <source>Request Submitted</source>
        <translation>Wunsch gesendet</translation>
    </message>
    <message>
        <source>Your request has been submitted successfully.</source>
        <translation>Ihr Wunsch wurde gesendet.</translation>
    </message>
    <message>
        <source>Submission Failed</source>
        <translation>Senden fehlgeschlagen</translation>
    </message>
    <message>
        <source>Submit Music Requests</source>
        <translation>Musikwünsche einreichen</translation>
    </message>
    <message>
        <source>Depending on your server&apos;s configuration, you may be able to request new music to be added to its library. Requests will be reviewed by the server administrator.</source>
        <translation>Je nach Einrichtung Ihres Servers können Sie sich neue Musik für seine Bibliothek wünschen. Wünsche werden vom Administrator des Servers geprüft.</translation>
    </message>
    <message>
        <source>Enter your request message here...</source>
        <translation>Beschreiben Sie hier Ihren Wunsch …</translation>
    </message>
    <message>
        <source>Request message</source>
        <translation>Text des Wunsches</translation>
    </message>
    <message>
        <source>Request Category: </source>
        <translation>Kategorie: </translation>
    </message>
    <message>
        <source>Sending</source>
        <translation>Wird gesendet</translation>
    </message>
    <message>
        <source>Submit a Request</source>
        <translation>Wunsch senden</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>Router</name>
    <message>
        <source>Library</source>
        <translation>Bibliothek</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suche</translation>
    </message>
    <message>
        <source>Request</source>
        <translation>Wünsche</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
</context>
<context>
    <name>SearchNotFoundWidget</name>
    <message>
        <source>No results found :(</source>
        <translation>Keine Ergebnisse gefunden :(</translation>
    </message>
    <message>
        <source>Did you know you can request songs to be added to the server?</source>
        <translation>Wussten Sie schon? Sie können sich Titel für den Server wünschen.</translation>
    </message>
    <message>
        <source>Request a song</source>
        <translation>Titel wünschen</translation>
    </message>
</context>
<context>
    <name>SearchScreen</name>
    <message>
        <source>Search</source>
        <translation>Suche</translation>
    </message>
    <message>
        <source>Search songs, artists...</source>
        <translation>Titel, Interpreten suchen …</translation>
    </message>
    <message>
        <source>Searching</source>
        <translation>Suche läuft</translation>
    </message>
    <message>
        <source>Search results</source>
        <translation>Suchergebnisse</translation>
    </message>
    <message>
        <source>Start typing to search</source>
        <translation>Tippen Sie, um zu suchen</translation>
    </message>
    <message>
        <source>Results</source>
        <translation>Ergebnisse</translation>
    </message>
    <message>
        <source>Searching your offline library</source>
        <translation>Suche in Ihrer Offline-Bibliothek</translation>
    </message>
    <message>
        <source>Not downloaded</source>
        <translation>Nicht heruntergeladen</translation>
    </message>
    <message>
        <source>Clear search</source>
        <translation>Suche leeren</translation>
    </message>
</context>
<context>
    <name>ServerStatusApi</name>
    <message>
        <source>Network error: </source>
        <translation>Netzwerkfehler: </translation>
    </message>
    <message>
        <source>Invalid server info: </source>
        <translation>Ungültige Serverinformationen: </translation>
    </message>
    <message>
        <source>Invalid server info: the answer is not a JSON object</source>
        <translation>Ungültige Serverinformationen: Die Antwort ist kein JSON-Objekt</translation>
    </message>
</context>
<context>
    <name>ServerStatusCubit</name>
    <message>
        <source>Invalid server info: &quot;%1&quot; is not a text</source>
        <translation>Ungültige Serverinformationen: „%1“ ist kein Text</translation>
    </message>
    <message>
        <source>Invalid server info: &quot;request_mail_categories&quot; is not a list</source>
        <translation>Ungültige Serverinformationen: „request_mail_categories“ ist keine Liste</translation>
    </message>
</context>
<context>
    <name>ServerUrlDialog</name>
    <message>
        <source>Edit server</source>
        <translation>Server bearbeiten</translation>
    </message>
    <message>
        <source>Server URL</source>
        <translation>Server-URL</translation>
    </message>
    <message>
        <source>Changing the server URL will log you out.</source>
        <translation>Wenn Sie die Server-URL ändern, werden Sie abgemeldet.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
</context>
<context>
    <name>SettingsCubit</name>
    <message>
        <source>Could not save the setting: %1</source>
        <translation>Die Einstellung konnte nicht gespeichert werden: %1</translation>
    </message>
</context>
<context>
    <name>SettingsProfileHeader</name>
    <message>
        <source>Anonymous</source>
        <translation>Anonym</translation>
    </message>
    <message>
        <source>Beta Tester</source>
        <translation>Betatester</translation>
    </message>
</context>
<context>
    <name>SettingsScreen</name>
    <message>
        <source>Logged in successfully as %1</source>
        <translation>Angemeldet als %1</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Log out</source>
        <translation>Abmelden</translation>
    </message>
    <message>
        <source>Log in</source>
        <translation>Anmelden</translation>
    </message>
    <message>
        <source>⚠️ Not logged in</source>
        <translation>⚠️ Nicht angemeldet</translation>
    </message>
    <message>
        <source>Home server URL</source>
        <translation>URL des Heimservers</translation>
    </message>
    <message>
        <source>⚠️ Not set</source>
        <translation>⚠️ Nicht festgelegt</translation>
    </message>
    <message>
        <source>Server version:</source>
        <translation>Serverversion:</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Nicht verbunden</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>Enable Discord RPC</source>
        <translation>Discord RPC aktivieren</translation>
    </message>
    <message>
        <source>Don&apos;t play sound</source>
        <translation>Keinen Ton abspielen</translation>
    </message>
    <message>
        <source>Show legal</source>
        <translation>Rechtliches anzeigen</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über Orvelle</translation>
    </message>
    <message>
        <source>Orvelle everything... except for this beta
v%1</source>
        <translation>Alles Orvelle … bis auf diese Beta
v%1</translation>
    </message>
    <message>
        <source>Song notifications</source>
        <translation>Titelbenachrichtigungen</translation>
    </message>
    <message>
        <source>Keep the library for offline use</source>
        <translation>Bibliothek für die Offline-Nutzung behalten</translation>
    </message>
    <message>
        <source>Continue with the next song</source>
        <translation>Mit dem nächsten Lied weitermachen</translation>
    </message>
    <message>
        <source>Download several songs at once</source>
        <translation>Mehrere Titel gleichzeitig herunterladen</translation>
    </message>
    <message>
        <source>Resume cut downloads</source>
        <translation>Abgebrochene Downloads fortsetzen</translation>
    </message>
    <message>
        <source>The keyring could not take the saved login; please log in again.</source>
        <translation>Der Schlüsselbund konnte die gespeicherte Anmeldung nicht übernehmen; bitte melden Sie sich erneut an.</translation>
    </message>
</context>
<context>
    <name>SingleInstance</name>
    <message>
        <source>Orvelle is already running outside this desktop session.</source>
        <translation>Orvelle läuft bereits außerhalb dieser Desktop-Sitzung.</translation>
    </message>
    <message>
        <source>Orvelle is already running. Without a session bus its window cannot be brought forward.</source>
        <translation>Orvelle läuft bereits. Ohne Sitzungsbus kann sein Fenster nicht in den Vordergrund geholt werden.</translation>
    </message>
    <message>
        <source>Orvelle is already running but did not answer: %1</source>
        <translation>Orvelle läuft bereits, antwortet aber nicht: %1</translation>
    </message>
</context>
<context>
    <name>SongListTile</name>
    <message>
        <source>Add “%1” to a playlist</source>
        <translation>„%1“ zu einer Playlist hinzufügen</translation>
    </message>
    <message>
        <source>Now playing</source>
        <translation>Wird gespielt</translation>
    </message>
</context>
<context>
    <name>SongTile</name>
    <message>
        <source>No available file to play.</source>
        <translation>Keine abspielbare Datei vorhanden.</translation>
    </message>
    <message>
        <source>Not downloaded</source>
        <translation>Nicht heruntergeladen</translation>
    </message>
    <message>
        <source>Now playing</source>
        <translation>Wird gespielt</translation>
    </message>
    <message>
        <source>Download failed — tap to retry</source>
        <translation>Download fehlgeschlagen – tippen zum Wiederholen</translation>
    </message>
    <message>
        <source>Song options</source>
        <translation>Titeloptionen</translation>
    </message>
</context>
<context>
    <name>SongTileSheet</name>
    <message>
        <source>Removed from downloads</source>
        <translation>Aus den Downloads entfernt</translation>
    </message>
    <message>
        <source>Could not remove the file from the downloads.</source>
        <translation>Die Datei konnte nicht aus den Downloads entfernt werden.</translation>
    </message>
    <message>
        <source>Remove from Playlist</source>
        <translation>Aus Playlist entfernen</translation>
    </message>
    <message>
        <source>Remove from Downloads</source>
        <translation>Aus Downloads entfernen</translation>
    </message>
    <message>
        <source>Cancel Download</source>
        <translation>Download abbrechen</translation>
    </message>
    <message>
        <source>Play Next</source>
        <translation>Als Nächstes abspielen</translation>
    </message>
    <message>
        <source>Add to Queue</source>
        <translation>Zur Warteschlange hinzufügen</translation>
    </message>
</context>
<context>
    <name>SongsApi</name>
    <message>
        <source>Invalid search answer: </source>
        <translation>Ungültige Antwort auf die Suche: </translation>
    </message>
</context>
<context>
    <name>TransportControls</name>
    <message>
        <source>Shuffle</source>
        <translation>Zufallswiedergabe</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Repeat one</source>
        <translation>Titel wiederholen</translation>
    </message>
    <message>
        <source>Repeat all</source>
        <translation>Alle wiederholen</translation>
    </message>
    <message>
        <source>Repeat off</source>
        <translation>Wiederholen aus</translation>
    </message>
</context>
<context>
    <name>UpNextSheet</name>
    <message>
        <source>Up next</source>
        <translation>Als Nächstes</translation>
    </message>
    <message>
        <source>Now playing</source>
        <translation>Wird gespielt</translation>
    </message>
</context>
<context>
    <name>VolumeControl</name>
    <message>
        <source>Unmute</source>
        <translation>Ton an</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>Stummschalten</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Lautstärke</translation>
    </message>
    <message>
        <source>Volume %1%</source>
        <translation>Lautstärke %1 %</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>start-up failed: %1</source>
        <translation>Start fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>Plays the music of your own music server.</source>
        <translation>Spielt die Musik Ihres eigenen Musikservers.</translation>
    </message>
    <message>
        <source>Show this help and exit.</source>
        <translation>Diese Hilfe anzeigen und beenden.</translation>
    </message>
    <message>
        <source>Show the version and exit.</source>
        <translation>Die Version anzeigen und beenden.</translation>
    </message>
    <message>
        <source>Try &apos;orvelle --help&apos;.</source>
        <translation>Mehr dazu unter &apos;orvelle --help&apos;.</translation>
    </message>
    <message>
        <source>Unexpected argument &apos;%1&apos;.</source>
        <translation>Unerwartetes Argument &apos;%1&apos;.</translation>
    </message>
</context>
<context>
    <name>orvelle::MusicPlayerController</name>
    <message>
        <source>Cannot play: the sound server (PulseAudio) cannot be reached</source>
        <translation>Wiedergabe nicht möglich: Der Soundserver (PulseAudio) ist nicht erreichbar</translation>
    </message>
    <message>
        <source>Skipped &quot;%1&quot;: its file is not on this computer</source>
        <translation>„%1“ übersprungen: Die Datei ist nicht auf diesem Computer</translation>
    </message>
</context>
</TS>

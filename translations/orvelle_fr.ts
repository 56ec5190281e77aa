<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en">
<context>
    <name>AboutDialog</name>
    <message>
        <source>v%1</source>
        <translation>v%1</translation>
    </message>
    <message>
        <source>A music player for your own music server.</source>
        <translation>Un lecteur de musique pour votre propre serveur de musique.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Keyboard shortcuts</source>
        <translation>Raccourcis clavier</translation>
    </message>
    <message>
        <source>Space</source>
        <translation>Espace</translation>
    </message>
    <message>
        <source>Play or pause</source>
        <translation>Lecture ou pause</translation>
    </message>
    <message>
        <source>Ctrl+Right</source>
        <translation>Ctrl+Droite</translation>
    </message>
    <message>
        <source>Next song</source>
        <translation>Titre suivant</translation>
    </message>
    <message>
        <source>Ctrl+Left</source>
        <translation>Ctrl+Gauche</translation>
    </message>
    <message>
        <source>Previous song</source>
        <translation>Titre précédent</translation>
    </message>
    <message>
        <source>Media keys</source>
        <translation>Touches multimédia</translation>
    </message>
    <message>
        <source>Play, pause, next and previous</source>
        <translation>Lecture, pause, suivant et précédent</translation>
    </message>
    <message>
        <source>Ctrl+F</source>
        <translation>Ctrl+F</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Rechercher</translation>
    </message>
    <message>
        <source>Esc</source>
        <translation>Échap</translation>
    </message>
    <message>
        <source>Back, or close the player</source>
        <translation>Retour, ou fermer le lecteur</translation>
    </message>
    <message>
        <source>Ctrl+Q</source>
        <translation>Ctrl+Q</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>About %1</source>
        <translation>À propos de %1</translation>
    </message>
</context>
<context>
    <name>AppBar</name>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Retour</translation>
    </message>
</context>
<context>
    <name>ArtworkRepository</name>
    <message>
        <source>Failed to get artwork: </source>
        <translation>Impossible de récupérer la pochette&#xa0;: </translation>
    </message>
    <message>
        <source>Failed to get artwork: cancelled</source>
        <translation>Impossible de récupérer la pochette&#xa0;: annulé</translation>
    </message>
</context>
<context>
    <name>AudioDecoder</name>
    <message>
        <source>The audio decoder cannot be loaded (%1)</source>
        <translation>Impossible de charger le décodeur audio (%1)</translation>
    </message>
</context>
<context>
    <name>AuthApi</name>
    <message>
        <source>Invalid login answer: not a JSON object</source>
        <translation>Réponse de connexion non valide&#xa0;: ce n’est pas un objet JSON</translation>
    </message>
    <message>
        <source>Invalid login answer: &quot;%1&quot; is not a text</source>
        <translation>Réponse de connexion non valide&#xa0;: «&#xa0;%1&#xa0;» n’est pas un texte</translation>
    </message>
    <message>
        <source>Invalid login answer: &quot;token&quot; holds characters a header cannot carry</source>
        <translation>Réponse de connexion non valide&#xa0;: «&#xa0;token&#xa0;» contient des caractères interdits dans un en-tête</translation>
    </message>
    <message>
        <source>Invalid username or password</source>
        <translation>Nom d’utilisateur ou mot de passe incorrect</translation>
    </message>
    <message>
        <source>Network error: </source>
        <translation>Erreur réseau&#xa0;: </translation>
    </message>
    <message>
        <source>Invalid login answer: </source>
        <translation>Réponse de connexion non valide&#xa0;: </translation>
    </message>
</context>
<context>
    <name>AuthCubit</name>
    <message>
        <source>Could not log out: %1</source>
        <translation>Impossible de se déconnecter&#xa0;: %1</translation>
    </message>
</context>
<context>
    <name>AuthRepository</name>
    <message>
        <source>Cannot store the login token in the keyring: </source>
        <translation>Impossible d’enregistrer le jeton de connexion dans le trousseau&#xa0;: </translation>
    </message>
    <message>
        <source>Cannot save the login: </source>
        <translation>Impossible d’enregistrer la connexion&#xa0;: </translation>
    </message>
    <message>
        <source>The desktop keyring did not give the login token; unlock the keyring or log in again</source>
        <translation>Le trousseau n’a pas fourni le jeton de connexion&#xa0;; déverrouillez le trousseau ou reconnectez-vous</translation>
    </message>
    <message>
        <source>The stored login cannot be read; log in again</source>
        <translation>La connexion enregistrée est illisible&#xa0;; reconnectez-vous</translation>
    </message>
    <message>
        <source>The stored login token is not valid; log in again</source>
        <translation>Le jeton de connexion enregistré n’est pas valide&#xa0;; reconnectez-vous</translation>
    </message>
</context>
<context>
    <name>CategorySelector</name>
    <message>
        <source>Request Category</source>
        <translation>Catégorie de la demande</translation>
    </message>
</context>
<context>
    <name>ConfirmDialog</name>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>DownloadApi</name>
    <message>
        <source>The server did not send audio</source>
        <translation>Le serveur n’a pas envoyé de données audio</translation>
    </message>
    <message>
        <source>The audio decoder cannot be loaded (%1)</source>
        <translation>Impossible de charger le décodeur audio (%1)</translation>
    </message>
</context>
<context>
    <name>DownloadIndicator</name>
    <message>
        <source>Downloaded</source>
        <translation>Téléchargé</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Télécharger</translation>
    </message>
    <message>
        <source>Downloading %1 %</source>
        <translation>Téléchargement&#xa0;: %1&#xa0;%</translation>
    </message>
    <message>
        <source>Downloading</source>
        <translation>Téléchargement en cours</translation>
    </message>
    <message>
        <source>Queued</source>
        <translation>En attente</translation>
    </message>
    <message>
        <source>Download failed</source>
        <translation>Échec du téléchargement</translation>
    </message>
</context>
<context>
    <name>DownloadRepository</name>
    <message>
        <source>Refusing unsafe file name &quot;%1&quot;</source>
        <translation>Nom de fichier dangereux refusé&#xa0;: «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <source>Cannot create the download folder %1</source>
        <translation>Impossible de créer le dossier de téléchargement %1</translation>
    </message>
    <message>
        <source>Cannot delete %1: it is a folder</source>
        <translation>Impossible de supprimer %1&#xa0;: c’est un dossier</translation>
    </message>
    <message>
        <source>Cannot delete %1: %2</source>
        <translation>Impossible de supprimer %1&#xa0;: %2</translation>
    </message>
</context>
<context>
    <name>DownloadedSongsScreen</name>
    <message>
        <source>Removed from downloads</source>
        <translation>Retiré des téléchargements</translation>
    </message>
    <message>
        <source>Could not remove the file from the downloads.</source>
        <translation>Impossible de retirer le fichier des téléchargements.</translation>
    </message>
    <message>
        <source>Downloaded songs</source>
        <translation>Titres téléchargés</translation>
    </message>
    <message>
        <source>No downloaded songs</source>
        <translation>Aucun titre téléchargé</translation>
    </message>
    <message>
        <source>1 song, %1</source>
        <translation>1 titre, %1</translation>
    </message>
    <message>
        <source>%1 songs, %2</source>
        <translation>%1 titres, %2</translation>
    </message>
    <message>
        <source>Remove download</source>
        <translation>Supprimer le téléchargement</translation>
    </message>
    <message>
        <source>Now playing</source>
        <translation>En cours de lecture</translation>
    </message>
</context>
<context>
    <name>ErrorMessage</name>
    <message>
        <source>Cannot reach the server</source>
        <translation>Impossible de joindre le serveur</translation>
    </message>
    <message>
        <source>The server refused the request</source>
        <translation>Le serveur a refusé la demande</translation>
    </message>
    <message>
        <source>Your login has expired</source>
        <translation>Votre connexion a expiré</translation>
    </message>
    <message>
        <source>The server sent something unexpected</source>
        <translation>Le serveur a envoyé une réponse inattendue</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Réessayer</translation>
    </message>
</context>
<context>
    <name>EulaScreen</name>
    <message>
        <source>1. Nature of the Service</source>
        <translation>1. Nature du service</translation>
    </message>
    <message>
        <source>Orvelle (&quot;the Software&quot;) is a neutral technology platform for streaming and managing self-hosted media libraries. It works only as a client interface: its developers do not host, index, provide or control any media content.</source>
        <translation>Orvelle («&#xa0;le Logiciel&#xa0;») est une plateforme technologique neutre de diffusion et de gestion de médiathèques auto-hébergées. Il fonctionne uniquement comme interface cliente&#xa0;: ses développeurs n’hébergent, n’indexent, ne fournissent ni ne contrôlent aucun contenu multimédia.</translation>
    </message>
    <message>
        <source>2. User Responsibility &amp; Copyright Compliance</source>
        <translation>2. Responsabilité de l’utilisateur et respect du droit d’auteur</translation>
    </message>
    <message>
        <source>The Software relies entirely on the server addresses and credentials you enter. By entering a server address and using any content through the Software, you warrant that:

• you own or administer the server you connect to;
• you hold the copyright, or a valid licence, for every media file stored on and streamed from that server;
• your use complies with the copyright laws of your jurisdiction.</source>
        <translation>Le Logiciel repose entièrement sur les adresses de serveur et les identifiants que vous saisissez. En saisissant une adresse de serveur et en utilisant un contenu quelconque au moyen du Logiciel, vous garantissez que&#xa0;:

• vous possédez ou administrez le serveur auquel vous vous connectez&#xa0;;
• vous détenez les droits d’auteur, ou une licence valide, pour chaque fichier multimédia stocké sur ce serveur et diffusé depuis celui-ci&#xa0;;
• votre utilisation respecte la législation sur le droit d’auteur de votre pays.</translation>
    </message>
    <message>
        <source>3. Prohibition of Copyright Infringement (Piracy)</source>
        <translation>3. Interdiction de la contrefaçon (piratage)</translation>
    </message>
    <message>
        <source>The developers condemn piracy. The Software is meant only for playing content that was acquired legally, such as copies of media you physically own and authorised digital purchases.

• Prohibited acts: using the Software to reach public trackers, illegal file dumps or any repository of content that you do not own.
• Zero tolerance: where technically feasible, support or access may be withdrawn from users known to use the Software to distribute or consume content illegally.</source>
        <translation>Les développeurs condamnent le piratage. Le Logiciel est destiné uniquement à la lecture de contenus acquis légalement, comme les copies de supports que vous possédez physiquement et les achats numériques autorisés.

• Actes interdits&#xa0;: utiliser le Logiciel pour accéder à des trackers publics, à des dépôts de fichiers illégaux ou à toute source de contenus qui ne vous appartiennent pas.
• Tolérance zéro&#xa0;: lorsque c’est techniquement possible, l’assistance ou l’accès peuvent être retirés aux utilisateurs connus pour utiliser le Logiciel afin de diffuser ou de consommer illégalement des contenus.</translation>
    </message>
    <message>
        <source>4. Indemnification</source>
        <translation>4. Indemnisation</translation>
    </message>
    <message>
        <source>You agree to indemnify and hold harmless the developers, their contributors and affiliates from all claims, damages, legal fees and liabilities arising from your use of the Software, in particular claims of copyright infringement, unauthorised distribution or violation of intellectual property laws.</source>
        <translation>Vous acceptez d’indemniser et de dégager de toute responsabilité les développeurs, leurs contributeurs et leurs partenaires pour toute réclamation, tout dommage, tous frais de justice et toute responsabilité découlant de votre utilisation du Logiciel, en particulier les réclamations pour contrefaçon, diffusion non autorisée ou violation des lois sur la propriété intellectuelle.</translation>
    </message>
    <message>
        <source>5. No Warranty</source>
        <translation>5. Absence de garantie</translation>
    </message>
    <message>
        <source>The Software is provided &quot;as is&quot;, without warranty of any kind. The developers make no statement about whether a particular use is lawful in a particular jurisdiction; it is your responsibility to make sure that your self-hosting setup complies with local laws.</source>
        <translation>Le Logiciel est fourni «&#xa0;tel quel&#xa0;», sans garantie d’aucune sorte. Les développeurs ne se prononcent pas sur la licéité d’un usage donné dans un pays donné&#xa0;; il vous appartient de vous assurer que votre installation auto-hébergée respecte les lois locales.</translation>
    </message>
    <message>
        <source>Legal</source>
        <translation>Mentions légales</translation>
    </message>
    <message>
        <source>Legal Disclaimer &amp; Terms of Use</source>
        <translation>Avertissement juridique et conditions d’utilisation</translation>
    </message>
    <message>
        <source>End-User License Agreement (EULA)</source>
        <translation>Contrat de licence utilisateur final (CLUF)</translation>
    </message>
    <message>
        <source>I Understand and Agree</source>
        <translation>J’ai compris et j’accepte</translation>
    </message>
</context>
<context>
    <name>ExpiredLoginBanner</name>
    <message>
        <source>Logged in successfully as %1</source>
        <translation>Connecté en tant que %1</translation>
    </message>
    <message>
        <source>Your login has expired</source>
        <translation>Votre connexion a expiré</translation>
    </message>
    <message>
        <source>Log in again</source>
        <translation>Se reconnecter</translation>
    </message>
</context>
<context>
    <name>FolderOptionsScreen</name>
    <message>
        <source>Folder options</source>
        <translation>Options du dossier</translation>
    </message>
    <message>
        <source>Rename Folder</source>
        <translation>Renommer le dossier</translation>
    </message>
    <message>
        <source>Move to Folder</source>
        <translation>Déplacer vers un dossier</translation>
    </message>
    <message>
        <source>Delete Folder</source>
        <translation>Supprimer le dossier</translation>
    </message>
    <message>
        <source>Folder name</source>
        <translation>Nom du dossier</translation>
    </message>
    <message>
        <source>Are you sure you want to delete &quot;%1&quot;? This will also delete all playlists and folders inside it. This action cannot be undone.</source>
        <translation>Voulez-vous vraiment supprimer «&#xa0;%1&#xa0;»&#xa0;? Toutes les listes de lecture et tous les dossiers qu’il contient seront également supprimés. Cette action est irréversible.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
</context>
<context>
    <name>FullPlayerContent</name>
    <message>
        <source>Close player</source>
        <translation>Fermer le lecteur</translation>
    </message>
    <message>
        <source>Unknown Title</source>
        <translation>Titre inconnu</translation>
    </message>
    <message>
        <source>Unknown Artist</source>
        <translation>Artiste inconnu</translation>
    </message>
    <message>
        <source>Up next</source>
        <translation>À suivre</translation>
    </message>
    <message>
        <source>Downloading…</source>
        <translation>Téléchargement…</translation>
    </message>
</context>
<context>
    <name>InvalidLinkPage</name>
    <message>
        <source>Invalid link.</source>
        <translation>Lien non valide.</translation>
    </message>
</context>
<context>
    <name>Keychain</name>
    <message>
        <source>Access to the desktop keyring was denied</source>
        <translation>L’accès au trousseau a été refusé</translation>
    </message>
    <message>
        <source>The entry could not be removed from the desktop keyring</source>
        <translation>L’entrée n’a pas pu être retirée du trousseau</translation>
    </message>
    <message>
        <source>The desktop keyring is not available</source>
        <translation>Le trousseau n’est pas disponible</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Connexion</translation>
    </message>
    <message>
        <source>the desktop keyring has no default keyring, and none was created</source>
        <translation>le trousseau n’a pas de trousseau par défaut, et aucun n’a été créé</translation>
    </message>
    <message>
        <source>the default keyring is locked, and it was not unlocked</source>
        <translation>le trousseau par défaut est verrouillé, et il n’a pas été déverrouillé</translation>
    </message>
    <message>
        <source>No unlocked keyring is available: %1</source>
        <translation>Aucun trousseau déverrouillé n’est disponible : %1</translation>
    </message>
</context>
<context>
    <name>LibraryRowWidget</name>
    <message>
        <source>Folder</source>
        <translation>Dossier</translation>
    </message>
    <message>
        <source>Playlist</source>
        <translation>Liste de lecture</translation>
    </message>
</context>
<context>
    <name>LibraryScreen</name>
    <message>
        <source>Select Folder</source>
        <translation>Choisir un dossier</translation>
    </message>
    <message>
        <source>Select Playlist</source>
        <translation>Choisir une liste de lecture</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Dossier</translation>
    </message>
    <message>
        <source>Library</source>
        <translation>Bibliothèque</translation>
    </message>
    <message>
        <source>Create playlist or folder</source>
        <translation>Créer une liste de lecture ou un dossier</translation>
    </message>
    <message>
        <source>Please log in to view your library.</source>
        <translation>Connectez-vous pour voir votre bibliothèque.</translation>
    </message>
    <message>
        <source>Loading</source>
        <translation>Chargement</translation>
    </message>
    <message>
        <source>Error: </source>
        <translation>Erreur&#xa0;: </translation>
    </message>
    <message>
        <source>Folder not found</source>
        <translation>Dossier introuvable</translation>
    </message>
    <message>
        <source>Woah, such empty!</source>
        <translation>Oh, c’est bien vide ici&#xa0;!</translation>
    </message>
    <message>
        <source>Move Here</source>
        <translation>Déplacer ici</translation>
    </message>
    <message>
        <source>Downloaded songs</source>
        <translation>Titres téléchargés</translation>
    </message>
    <message>
        <source>1 song on this computer</source>
        <translation>1 titre sur cet ordinateur</translation>
    </message>
    <message>
        <source>%1 songs on this computer</source>
        <translation>%1 titres sur cet ordinateur</translation>
    </message>
    <message>
        <source>Added to %1</source>
        <translation>Ajouté à %1</translation>
    </message>
    <message>
        <source>Folder options</source>
        <translation>Options du dossier</translation>
    </message>
    <message>
        <source>Playlist options</source>
        <translation>Options de la liste de lecture</translation>
    </message>
</context>
<context>
    <name>LoginDialog</name>
    <message>
        <source>Log in</source>
        <translation>Se connecter</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Nom d’utilisateur</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Mot de passe</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>MiniPlayerContent</name>
    <message>
        <source>Unknown Title</source>
        <translation>Titre inconnu</translation>
    </message>
    <message>
        <source>Unknown Artist</source>
        <translation>Artiste inconnu</translation>
    </message>
    <message>
        <source>Downloading…</source>
        <translation>Téléchargement…</translation>
    </message>
</context>
<context>
    <name>MusicPlayer</name>
    <message>
        <source>Player</source>
        <translation>Lecteur</translation>
    </message>
    <message>
        <source>Open player</source>
        <translation>Ouvrir le lecteur</translation>
    </message>
    <message>
        <source>%1 by %2</source>
        <translation>%1 par %2</translation>
    </message>
</context>
<context>
    <name>MusicPlayerSlider</name>
    <message>
        <source>Seek</source>
        <translation>Position de lecture</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 sur %2</translation>
    </message>
</context>
<context>
    <name>NavBar</name>
    <message>
        <source>Pages</source>
        <translation>Pages</translation>
    </message>
</context>
<context>
    <name>NoIdPage</name>
    <message>
        <source>No ID</source>
        <translation>Aucun identifiant</translation>
    </message>
</context>
<context>
    <name>NotFoundPage</name>
    <message>
        <source>Page not found</source>
        <translation>Page introuvable</translation>
    </message>
    <message>
        <source>Nothing lives at this address.</source>
        <translation>Il n’y a rien à cette adresse.</translation>
    </message>
    <message>
        <source>Go to Library</source>
        <translation>Aller à la bibliothèque</translation>
    </message>
</context>
<context>
    <name>OfflineBanner</name>
    <message>
        <source>Offline — your library as of %1</source>
        <translation>Hors ligne — votre bibliothèque au %1</translation>
    </message>
</context>
<context>
    <name>OfflineLibrary</name>
    <message>
        <source>You are offline</source>
        <translation>Vous êtes hors ligne</translation>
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
        <translation>Lecture</translation>
    </message>
</context>
<context>
    <name>PlaylistAndFolderCreationScreen</name>
    <message>
        <source>New Playlist</source>
        <translation>Nouvelle liste de lecture</translation>
    </message>
    <message>
        <source>New Folder</source>
        <translation>Nouveau dossier</translation>
    </message>
    <message>
        <source>Create</source>
        <translation>Créer</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nom</translation>
    </message>
</context>
<context>
    <name>PlaylistApi</name>
    <message>
        <source>Failed to load playlist: </source>
        <translation>Impossible de charger la liste de lecture&#xa0;: </translation>
    </message>
    <message>
        <source>Error fetching playlist: </source>
        <translation>Erreur lors de la récupération de la liste de lecture&#xa0;: </translation>
    </message>
</context>
<context>
    <name>PlaylistHeader</name>
    <message>
        <source>You</source>
        <translation>Vous</translation>
    </message>
    <message>
        <source>Owner: %1</source>
        <translation>Propriétaire&#xa0;: %1</translation>
    </message>
    <message>
        <source>Playlist options</source>
        <translation>Options de la liste de lecture</translation>
    </message>
    <message>
        <source>Downloading %1 of %2</source>
        <translation>Téléchargement de %1 sur %2</translation>
    </message>
    <message>
        <source>Cancel the remaining downloads</source>
        <translation>Annuler les téléchargements restants</translation>
    </message>
</context>
<context>
    <name>PlaylistOptionsScreen</name>
    <message>
        <source>Playlist options</source>
        <translation>Options de la liste de lecture</translation>
    </message>
    <message>
        <source>Rename Playlist</source>
        <translation>Renommer la liste de lecture</translation>
    </message>
    <message>
        <source>Delete Playlist</source>
        <translation>Supprimer la liste de lecture</translation>
    </message>
    <message>
        <source>Share Playlist</source>
        <translation>Partager la liste de lecture</translation>
    </message>
    <message>
        <source>Move Playlist</source>
        <translation>Déplacer la liste de lecture</translation>
    </message>
    <message>
        <source>Download All</source>
        <translation>Tout télécharger</translation>
    </message>
    <message>
        <source>Playlist name</source>
        <translation>Nom de la liste de lecture</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this playlist? This action cannot be undone.</source>
        <translation>Voulez-vous vraiment supprimer cette liste de lecture&#xa0;? Cette action est irréversible.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
</context>
<context>
    <name>PlaylistRepository</name>
    <message>
        <source>User not logged in</source>
        <translation>Utilisateur non connecté</translation>
    </message>
</context>
<context>
    <name>PlaylistScreen</name>
    <message>
        <source>Playlist</source>
        <translation>Liste de lecture</translation>
    </message>
    <message>
        <source>Loading</source>
        <translation>Chargement</translation>
    </message>
    <message>
        <source>Songs</source>
        <translation>Titres</translation>
    </message>
</context>
<context>
    <name>PlaylistsApi</name>
    <message>
        <source>Error parsing: </source>
        <translation>Erreur de lecture de la réponse&#xa0;: </translation>
    </message>
    <message>
        <source>Failed to create playlist: </source>
        <translation>Impossible de créer la liste de lecture&#xa0;: </translation>
    </message>
    <message>
        <source>Error creating playlist: </source>
        <translation>Erreur lors de la création de la liste de lecture&#xa0;: </translation>
    </message>
    <message>
        <source>Failed to create playlist folder: </source>
        <translation>Impossible de créer le dossier&#xa0;: </translation>
    </message>
    <message>
        <source>Error creating playlist folder: </source>
        <translation>Erreur lors de la création du dossier&#xa0;: </translation>
    </message>
    <message>
        <source>Failed to rename playlist: </source>
        <translation>Impossible de renommer la liste de lecture&#xa0;: </translation>
    </message>
    <message>
        <source>Error renaming playlist: </source>
        <translation>Erreur lors du renommage de la liste de lecture&#xa0;: </translation>
    </message>
    <message>
        <source>Failed to rename folder: </source>
        <translation>Impossible de renommer le dossier&#xa0;: </translation>
    </message>
    <message>
        <source>Error renaming folder: </source>
        <translation>Erreur lors du renommage du dossier&#xa0;: </translation>
    </message>
    <message>
        <source>Failed to move playlist: </source>
        <translation>Impossible de déplacer la liste de lecture&#xa0;: </translation>
    </message>
    <message>
        <source>Error moving playlist: </source>
        <translation>Erreur lors du déplacement de la liste de lecture&#xa0;: </translation>
    </message>
    <message>
        <source>Failed to move folder: </source>
        <translation>Impossible de déplacer le dossier&#xa0;: </translation>
    </message>
    <message>
        <source>Error moving folder: </source>
        <translation>Erreur lors du déplacement du dossier&#xa0;: </translation>
    </message>
    <message>
        <source>Failed to delete playlist: </source>
        <translation>Impossible de supprimer la liste de lecture&#xa0;: </translation>
    </message>
    <message>
        <source>Error deleting playlist: </source>
        <translation>Erreur lors de la suppression de la liste de lecture&#xa0;: </translation>
    </message>
    <message>
        <source>Failed to delete folder: </source>
        <translation>Impossible de supprimer le dossier&#xa0;: </translation>
    </message>
    <message>
        <source>Error deleting folder: </source>
        <translation>Erreur lors de la suppression du dossier&#xa0;: </translation>
    </message>
    <message>
        <source>Failed to add song: </source>
        <translation>Impossible d’ajouter le titre&#xa0;: </translation>
    </message>
    <message>
        <source>Error adding song to playlist: </source>
        <translation>Erreur lors de l’ajout du titre à la liste de lecture&#xa0;: </translation>
    </message>
    <message>
        <source>Failed to remove song: </source>
        <translation>Impossible de retirer le titre&#xa0;: </translation>
    </message>
    <message>
        <source>Error removing song from playlist: </source>
        <translation>Erreur lors du retrait du titre de la liste de lecture&#xa0;: </translation>
    </message>
</context>
<context>
    <name>PlaylistsCubit</name>
    <message>
        <source>Library not loaded</source>
        <translation>Bibliothèque non chargée</translation>
    </message>
    <message>
        <source>Invalid parent folder</source>
        <translation>Dossier parent non valide</translation>
    </message>
    <message>
        <source>List not loaded</source>
        <translation>Liste non chargée</translation>
    </message>
    <message>
        <source>Cannot reach the server</source>
        <translation>Impossible de joindre le serveur</translation>
    </message>
    <message>
        <source>The server refused the request</source>
        <translation>Le serveur a refusé la demande</translation>
    </message>
    <message>
        <source>Your login has expired</source>
        <translation>Votre connexion a expiré</translation>
    </message>
    <message>
        <source>The server sent something unexpected</source>
        <translation>Le serveur a envoyé une réponse inattendue</translation>
    </message>
</context>
<context>
    <name>PlaylistsRepository</name>
    <message>
        <source>User not logged in</source>
        <translation>Utilisateur non connecté</translation>
    </message>
</context>
<context>
    <name>RenameDialog</name>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Renommer</translation>
    </message>
</context>
<context>
    <name>RequestsApi</name>
    <message>
        <source>Failed to submit request</source>
        <translation>Impossible d’envoyer la demande</translation>
    </message>
</context>
<context>
    <name>RequestsCubit</name>
    <message>
        <source>An unexpected error occurred</source>
        <translation>Une erreur inattendue s’est produite</translation>
    </message>
</context>
<context>
    <name>RequestsRepository</name>
    <message>
        <source>An unexpected error occurred</source>
        <translation>Une erreur inattendue s’est produite</translation>
    </message>
</context>
<context>
    <name>RequestsScreen</name>
    <message>
        <source>Request</source>
        <translation>Demandes</translation>
    </message>
    <message>
        <source>Request Submitted</source>
        <translation>Demande envoyée</translation>
    </message>
    <message>
        <source>Your request has been submitted successfully.</source>
        <translation>Votre demande a bien été envoyée.</translation>
    </message>
    <message>
        <source>Submission Failed</source>
        <translation>Échec de l’envoi</translation>
    </message>
    <message>
        <source>Submit Music Requests</source>
        <translation>Demander de la musique</translation>
    </message>
    <message>
        <source>Depending on your server&apos;s configuration, you may be able to request new music to be added to its library. Requests will be reviewed by the server administrator.</source>
        <translation>Selon la configuration de votre serveur, vous pourrez peut-être demander l’ajout de nouvelle musique à sa bibliothèque. Les demandes sont examinées par l’administrateur du serveur.</translation>
    </message>
    <message>
        <source>Enter your request message here...</source>
        <translation>Saisissez votre demande ici…</translation>
    </message>
    <message>
        <source>Request message</source>
        <translation>Message de la demande</translation>
    </message>
    <message>
        <source>Request Category: </source>
        <translation>Catégorie&#xa0;: </translation>
    </message>
    <message>
        <source>Sending</source>
        <translation>Envoi en cours</translation>
    </message>
    <message>
        <source>Submit a Request</source>
        <translation>Envoyer la demande</translation>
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
        <translation>Bibliothèque</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Recherche</translation>
    </message>
    <message>
        <source>Request</source>
        <translation>Demandes</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Paramètres</translation>
    </message>
</context>
<context>
    <name>SearchNotFoundWidget</name>
    <message>
        <source>No results found :(</source>
        <translation>Aucun résultat :(</translation>
    </message>
    <message>
        <source>Did you know you can request songs to be added to the server?</source>
        <translation>Le saviez-vous&#xa0;? Vous pouvez demander l’ajout de titres au serveur.</translation>
    </message>
    <message>
        <source>Request a song</source>
        <translation>Demander un titre</translation>
    </message>
</context>
<context>
    <name>SearchScreen</name>
    <message>
        <source>Search</source>
        <translation>Recherche</translation>
    </message>
    <message>
        <source>Search songs, artists...</source>
        <translation>Rechercher des titres, des artistes…</translation>
    </message>
    <message>
        <source>Searching</source>
        <translation>Recherche en cours</translation>
    </message>
    <message>
        <source>Search results</source>
        <translation>Résultats de la recherche</translation>
    </message>
    <message>
        <source>Start typing to search</source>
        <translation>Commencez à taper pour rechercher</translation>
    </message>
    <message>
        <source>Results</source>
        <translation>Résultats</translation>
    </message>
    <message>
        <source>Searching your offline library</source>
        <translation>Recherche dans votre bibliothèque hors ligne</translation>
    </message>
    <message>
        <source>Not downloaded</source>
        <translation>Non téléchargé</translation>
    </message>
    <message>
        <source>Clear search</source>
        <translation>Effacer la recherche</translation>
    </message>
</context>
<context>
    <name>ServerStatusApi</name>
    <message>
        <source>Network error: </source>
        <translation>Erreur réseau&#xa0;: </translation>
    </message>
    <message>
        <source>Invalid server info: </source>
        <translation>Informations du serveur non valides&#xa0;: </translation>
    </message>
    <message>
        <source>Invalid server info: the answer is not a JSON object</source>
        <translation>Informations du serveur non valides&#xa0;: la réponse n’est pas un objet JSON</translation>
    </message>
</context>
<context>
    <name>ServerStatusCubit</name>
    <message>
        <source>Invalid server info: &quot;%1&quot; is not a text</source>
        <translation>Informations du serveur non valides&#xa0;: «&#xa0;%1&#xa0;» n’est pas un texte</translation>
    </message>
    <message>
        <source>Invalid server info: &quot;request_mail_categories&quot; is not a list</source>
        <translation>Informations du serveur non valides&#xa0;: «&#xa0;request_mail_categories&#xa0;» n’est pas une liste</translation>
    </message>
</context>
<context>
    <name>ServerUrlDialog</name>
    <message>
        <source>Edit server</source>
        <translation>Modifier le serveur</translation>
    </message>
    <message>
        <source>Server URL</source>
        <translation>URL du serveur</translation>
    </message>
    <message>
        <source>Changing the server URL will log you out.</source>
        <translation>Changer l’URL du serveur vous déconnectera.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
</context>
<context>
    <name>SettingsCubit</name>
    <message>
        <source>Could not save the setting: %1</source>
        <translation>Impossible d’enregistrer le réglage&#xa0;: %1</translation>
    </message>
</context>
<context>
    <name>SettingsProfileHeader</name>
    <message>
        <source>Anonymous</source>
        <translation>Anonyme</translation>
    </message>
    <message>
        <source>Beta Tester</source>
        <translation>Bêta-testeur</translation>
    </message>
</context>
<context>
    <name>SettingsScreen</name>
    <message>
        <source>Logged in successfully as %1</source>
        <translation>Connecté en tant que %1</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>Log out</source>
        <translation>Se déconnecter</translation>
    </message>
    <message>
        <source>Log in</source>
        <translation>Se connecter</translation>
    </message>
    <message>
        <source>⚠️ Not logged in</source>
        <translation>⚠️ Non connecté</translation>
    </message>
    <message>
        <source>Home server URL</source>
        <translation>URL du serveur personnel</translation>
    </message>
    <message>
        <source>⚠️ Not set</source>
        <translation>⚠️ Non défini</translation>
    </message>
    <message>
        <source>Server version:</source>
        <translation>Version du serveur&#xa0;:</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Déconnecté</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Inconnue</translation>
    </message>
    <message>
        <source>Enable Discord RPC</source>
        <translation>Activer Discord RPC</translation>
    </message>
    <message>
        <source>Don&apos;t play sound</source>
        <translation>Ne pas jouer de son</translation>
    </message>
    <message>
        <source>Show legal</source>
        <translation>Afficher les mentions légales</translation>
    </message>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Orvelle everything... except for this beta
v%1</source>
        <translation>Orvelle partout… sauf dans cette bêta
v%1</translation>
    </message>
    <message>
        <source>Song notifications</source>
        <translation>Notifications de titre</translation>
    </message>
    <message>
        <source>Keep the library for offline use</source>
        <translation>Garder la bibliothèque pour une utilisation hors ligne</translation>
    </message>
    <message>
        <source>Continue with the next song</source>
        <translation>Enchaîner avec le morceau suivant</translation>
    </message>
    <message>
        <source>Download several songs at once</source>
        <translation>Télécharger plusieurs titres à la fois</translation>
    </message>
    <message>
        <source>Resume cut downloads</source>
        <translation>Reprendre les téléchargements interrompus</translation>
    </message>
    <message>
        <source>The keyring could not take the saved login; please log in again.</source>
        <translation>Le trousseau n’a pas pu reprendre la connexion enregistrée&#xa0;; veuillez vous reconnecter.</translation>
    </message>
</context>
<context>
    <name>SingleInstance</name>
    <message>
        <source>Orvelle is already running outside this desktop session.</source>
        <translation>Orvelle est déjà ouvert en dehors de cette session de bureau.</translation>
    </message>
    <message>
        <source>Orvelle is already running. Without a session bus its window cannot be brought forward.</source>
        <translation>Orvelle est déjà ouvert. Sans bus de session, sa fenêtre ne peut pas être mise au premier plan.</translation>
    </message>
    <message>
        <source>Orvelle is already running but did not answer: %1</source>
        <translation>Orvelle est déjà ouvert mais ne répond pas&#xa0;: %1</translation>
    </message>
</context>
<context>
    <name>SongListTile</name>
    <message>
        <source>Add “%1” to a playlist</source>
        <translation>Ajouter «&#xa0;%1&#xa0;» à une liste de lecture</translation>
    </message>
    <message>
        <source>Now playing</source>
        <translation>En cours de lecture</translation>
    </message>
</context>
<context>
    <name>SongTile</name>
    <message>
        <source>No available file to play.</source>
        <translation>Aucun fichier disponible pour la lecture.</translation>
    </message>
    <message>
        <source>Not downloaded</source>
        <translation>Non téléchargé</translation>
    </message>
    <message>
        <source>Now playing</source>
        <translation>En cours de lecture</translation>
    </message>
    <message>
        <source>Download failed — tap to retry</source>
        <translation>Échec du téléchargement — touchez pour réessayer</translation>
    </message>
    <message>
        <source>Song options</source>
        <translation>Options du morceau</translation>
    </message>
</context>
<context>
    <name>SongTileSheet</name>
    <message>
        <source>Removed from downloads</source>
        <translation>Retiré des téléchargements</translation>
    </message>
    <message>
        <source>Could not remove the file from the downloads.</source>
        <translation>Impossible de retirer le fichier des téléchargements.</translation>
    </message>
    <message>
        <source>Remove from Playlist</source>
        <translation>Retirer de la liste de lecture</translation>
    </message>
    <message>
        <source>Remove from Downloads</source>
        <translation>Retirer des téléchargements</translation>
    </message>
    <message>
        <source>Cancel Download</source>
        <translation>Annuler le téléchargement</translation>
    </message>
    <message>
        <source>Play Next</source>
        <translation>Lire ensuite</translation>
    </message>
    <message>
        <source>Add to Queue</source>
        <translation>Ajouter à la file d’attente</translation>
    </message>
</context>
<context>
    <name>SongsApi</name>
    <message>
        <source>Invalid search answer: </source>
        <translation>Réponse de recherche non valide&#xa0;: </translation>
    </message>
</context>
<context>
    <name>TransportControls</name>
    <message>
        <source>Shuffle</source>
        <translation>Aléatoire</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Précédent</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Suivant</translation>
    </message>
    <message>
        <source>Repeat one</source>
        <translation>Répéter le titre</translation>
    </message>
    <message>
        <source>Repeat all</source>
        <translation>Tout répéter</translation>
    </message>
    <message>
        <source>Repeat off</source>
        <translation>Répétition désactivée</translation>
    </message>
</context>
<context>
    <name>UpNextSheet</name>
    <message>
        <source>Up next</source>
        <translation>À suivre</translation>
    </message>
    <message>
        <source>Now playing</source>
        <translation>En cours de lecture</translation>
    </message>
</context>
<context>
    <name>VolumeControl</name>
    <message>
        <source>Unmute</source>
        <translation>Réactiver le son</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>Couper le son</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>Volume %1%</source>
        <translation>Volume %1 %</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>start-up failed: %1</source>
        <translation>échec du démarrage&#xa0;: %1</translation>
    </message>
    <message>
        <source>Plays the music of your own music server.</source>
        <translation>Lit la musique de votre propre serveur de musique.</translation>
    </message>
    <message>
        <source>Show this help and exit.</source>
        <translation>Afficher cette aide et quitter.</translation>
    </message>
    <message>
        <source>Show the version and exit.</source>
        <translation>Afficher la version et quitter.</translation>
    </message>
    <message>
        <source>Try &apos;orvelle --help&apos;.</source>
        <translation>Pour en savoir plus&#xa0;: «&#xa0;orvelle --help&#xa0;».</translation>
    </message>
    <message>
        <source>Unexpected argument &apos;%1&apos;.</source>
        <translation>Argument inattendu «&#xa0;%1&#xa0;».</translation>
    </message>
</context>
<context>
    <name>orvelle::MusicPlayerController</name>
    <message>
        <source>Cannot play: the sound server (PulseAudio) cannot be reached</source>
        <translation>Lecture impossible&#xa0;: le serveur de son (PulseAudio) est injoignable</translation>
    </message>
    <message>
        <source>Skipped &quot;%1&quot;: its file is not on this computer</source>
        <translation>« %1 » ignoré : son fichier n’est pas sur cet ordinateur</translation>
    </message>
</context>
</TS>

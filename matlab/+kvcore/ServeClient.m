classdef ServeClient
  %SERVECLIENT A client of `kvtool serve`'s HTTP/JSON interface: no driver library is loaded.
  %   server = kvcore.ServeClient(address) takes the address kvtool serve prints, with its token
  %   ('http://127.0.0.1:50123/?token=...'); every request carries it as the header
  %   "Authorization: Bearer TOKEN". Answers are decoded from JSON (jsondecode).
  %
  %     cams = server.cameras();                          % struct array, kvtool enum --json's keys
  %     p = server.parameters(0); p.Exposure.value        % value, unit, min, max, inRange, ...
  %     server.setParameters(0, struct('Exposure', 5000, 'Gain', 1));   % all or nothing
  %     server.command(0, 'start'); s = server.status(0);
  %
  %   A refusal of the server is the error kvcore:ServeError with the HTTP status and, where
  %   the runtime gives it, the server's words. MATLAB sends every request with webread and
  %   webwrite. GNU Octave's webwrite sends only form fields, never a JSON body, so there the
  %   requests with a JSON body (setParameters) go through Java's HttpURLConnection, which
  %   Octave has when it runs with a Java runtime (Debian: default-jre-headless).

  properties (SetAccess = private)
    Base   % 'http://127.0.0.1:50123'
  end

  properties (Access = private)
    Token
  end

  methods
    function server = ServeClient(address)
      parts = regexp(address, '^(https?://[^/?#]+)/?\?token=([0-9A-Fa-f]+)$', 'tokens', 'once');
      if isempty(parts)
        error('kvcore:BadInput', 'the address is the one kvtool serve prints: http://HOST:PORT/?token=TOKEN');
      end
      server.Base = parts{1};
      server.Token = parts{2};
    end

    function list = cameras(server)
      list = request(server, 'GET', '/api/cameras', '');
    end

    function p = parameters(server, key)
      p = request(server, 'GET', kvcore.ServeClient.cameraPath(key, 'parameters'), '');
    end

    function applied = setParameters(server, key, values)
      if ~isstruct(values) || ~isscalar(values)
        error('kvcore:BadInput', 'the parameters are a struct of names and values');
      end
      applied = request(server, 'POST', kvcore.ServeClient.cameraPath(key, 'parameters'), jsonencode(values));
    end

    function command(server, key, name)
      % Only the four commands: a name is part of the request's path.
      if ~any(strcmp(name, {'start', 'stop', 'trigger', 'reset'}))
        error('kvcore:BadInput', 'the command is start, stop, trigger or reset');
      end
      request(server, 'POST', kvcore.ServeClient.cameraPath(key, ['commands/', name]), '');
    end

    function s = status(server, key)
      s = request(server, 'GET', kvcore.ServeClient.cameraPath(key, 'status'), '');
    end

    function shutdown(server)
      request(server, 'POST', '/api/shutdown', '');
    end
  end

  methods (Access = private)
    function answer = request(server, method, path, body)
      url = [server.Base, path];
      octave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
      try
        if octave && ~isempty(body)
          if ~usejava('jvm')
            error('kvcore:ServeError', ['%s %s: GNU Octave sends a JSON body only through Java, and this ' ...
                                        'Octave runs without a Java runtime'], method, path);
          end
          text = kvcore.ServeClient.javaRequest(url, method, server.Token, body);
        else
          options = weboptions('HeaderFields', {'Authorization', ['Bearer ', server.Token]}, ...
                               'ContentType', 'text', 'MediaType', 'application/json', 'Timeout', 30);
          if strcmp(method, 'GET')
            text = webread(url, options);
          elseif octave
            % An empty body: Octave's webread posts one when asked to.
            options.RequestMethod = 'post';
            text = webread(url, options);
          else
            if isempty(body)
              body = '{}';
            end
            text = webwrite(url, body, options);
          end
        end
      catch err
        if strcmp(err.identifier, 'kvcore:ServeError')
          rethrow(err);
        end
        error('kvcore:ServeError', '%s %s refused: %s', method, path, err.message);
      end
      answer = jsondecode(text);
    end
  end

  methods (Static, Access = private)
    function path = cameraPath(key, what)
      if ~isnumeric(key) || ~isscalar(key) || key < 0 || key ~= fix(key)
        error('kvcore:BadInput', 'the camera key is a whole number of 0 or more');
      end
      path = sprintf('/api/cameras/%d/%s', key, what);
    end

    function text = javaRequest(url, method, token, body)
      connection = javaMethod('openConnection', javaObject('java.net.URL', url));
      connection.setRequestMethod(method);
      connection.setConnectTimeout(30000);
      connection.setReadTimeout(30000);
      connection.setRequestProperty('Authorization', ['Bearer ', token]);
      connection.setRequestProperty('Content-Type', 'application/json');
      connection.setDoOutput(true);
      stream = connection.getOutputStream();
      stream.write(typecast(uint8(unicode2native(body, 'UTF-8')), 'int8'));
      stream.close();
      code = connection.getResponseCode();
      if code >= 400
        stream = connection.getErrorStream();
      else
        stream = connection.getInputStream();
      end
      text = '';
      if ~isempty(stream)
        scanner = javaObject('java.util.Scanner', stream, 'UTF-8');
        scanner.useDelimiter('\\A');
        if scanner.hasNext()
          text = char(scanner.next());
        end
        scanner.close();
      end
      connection.disconnect();
      if code >= 400
        error('kvcore:ServeError', '%s %s refused with HTTP %d: %s', method, url, code, text);
      end
    end
  end
end
